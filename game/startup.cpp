#include <array>

#include "game/build_texts.h"
#include "game/clock.h"
#include "game/game_assets.h"
#include "game/high_scores.h"
#include "game/play_loop.h"
#include "game/program.h"
#include "game/ready_screen.h"
#include "game/title.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "platform/core/memory.h"
#include "platform/services/console.h"
#include "platform/services/files.h"
#include "platform/services/heap.h"
#include "platform/services/program.h"
#include "platform/services/random.h"
#include "resources/resource_file.h"
#include "sound/sound_card.h"
#include "text/fonts.h"

namespace {

using namespace ResourceFile;

void ConsoleLine(const ShortText& text) {
  ConsoleWrite(text);
  ConsoleEndLine();
}

[[noreturn]] void ReportLoadError() {
  RemoveClock();
  SetTextMode();
  ConsoleEndLine();
  ConsoleLine(" Erro ao ler o arquivo SPINDRP.DAT. ");
  ConsoleLine(" Verifique se o disco não está danificado, ou este arquivo ");
  ConsoleLine(" existe. ");
  ConsoleLine(SignatureText());
  ConsoleEndLine();
  ConsoleEndLine();
  ExitProgram(1);
}

// Two phases, each running all its file steps and then taking the pending error once: the
// palette first, then the sprites, the fonts and the game's two sounds.
void LoadResources() {
  std::array<uint8_t, kPaletteBytes> palette{};
  FileHandle file;
  FileBind(file, kName);
  FileOpen(file, 1);
  FileSeek(file, kPalettePosition);
  FileReadBlock(file, palette, kPaletteBytes);
  FileClose(file);
  if (TakeIoError() != 0) ReportLoadError();

  for (std::size_t index = 0; index < 256; ++index) {
    SetPaletteEntry(uint8_t(index), palette[3 * index], palette[3 * index + 1],
                    palette[3 * index + 2]);
  }
  SaveTargetPalette();

  GameAssets& assets = Assets();
  FileBind(file, kName);
  FileOpen(file, 1);
  FileSeek(file, kFirstSpriteRecordPosition);
  for (Sprite& sprite : assets.sprites) {
    // A sprite whose block the heap cannot give, or one too big for a block at all, would leave
    // every later record and both fonts read from the wrong place: the program stops as for any
    // other exhausted heap, with 203.
    if (ReadSpriteRecord(file, sprite) == 0) AutomaticStop(203, "LoadResources");
  }
  // The font loader opens the file on a handle of its own; this handle stays where it is.
  const int32_t fontPosition = FilePosition(file);
  LoadFont(1, kName, fontPosition, 2);
  LoadFont(2, kName, fontPosition + kFirstFontRecordBytes, 4);
  // The game-over sound, and right behind it the shot, at the end of the file.
  FileSeek(file, FileLength(file) - kGameOverSampleFromEnd);
  FileReadBlock(file, MemoryBytes(assets.gameOverSample, ResourceFile::kGameOverSampleBytes),
                ResourceFile::kGameOverSampleBytes);
  FileReadBlock(file, MemoryBytes(assets.shotSample, ResourceFile::kShotSampleBytes),
                ResourceFile::kShotSampleBytes);
  FileClose(file);
  if (TakeIoError() != 0) ReportLoadError();
}

// Every module starts from its reset state, so that a run of the program never sees what an
// earlier run in the same process left behind.
void SetUpModules() {
  ResetClock();
  ResetAssets();
  ResetHighScores();
  ResetFontSlots();
  ResetPalette();
  InitGraphics();
  ResetSoundCard();
}

void ReportSoundCard() {
  bool found = false;
  for (uint16_t card : {2, 1, 3, 4, 5}) {
    if (ProbeSoundCard(card)) {
      found = true;
      break;
    }
  }
  ConsoleEndLine();
  ConsoleLine(found ? " Placa de som encontrada. " : " Placa de som não encontrada. ");
}

}  // namespace

void SpindropperMain() {
  SetUpModules();
  ReportSoundCard();
  WaitMs(500);

  GameAssets& assets = Assets();
  assets.introSampleBuffer = HeapAlloc(kIntroSampleBufferBytes);
  assets.gameOverSample = HeapAlloc(ResourceFile::kGameOverSampleBytes);
  assets.shotSample = HeapAlloc(ResourceFile::kShotSampleBytes);

  SetGraphicsMode();
  AllocPage(1);
  AllocPage(2);
  ClearPage(VisiblePage(), 0);
  ClearPage(WorkPage(), 0);
  ClearPage(BackdropPage(), 0);
  ResetFontSlots();
  SeedRandomFromClock();

  // The clock runs from here on, through the title and the ready screen; the first game resets it.
  GameClock& clock = Clock();
  clock.ticks = 0;
  clock.seconds = 0;
  clock.hours = 0;
  clock.frozen = false;
  InstallClock();

  LoadResources();
  WaitMs(500);
  TitleSequence();
  WaitMs(500);
  ReadyScreen();
  PlayLoop();
}
