/*
 * Takes the program from reset module state to the endless play loop. The sound card report is
 * printed before the switch to graphics mode, and the clock is hooked before the resource file is
 * read. A failed load therefore has to unhook the clock and restore text mode before it prints its
 * message and exits with code 1.
 */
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
#include "platform/services/console.h"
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

void ReportSoundCard() {
  bool found = false;
  // The first successful probe ends the search, so card 1 is tried only after 2 has failed.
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

void SetUpModules() {
  ResetClock();
  ResetAssets();
  ResetHighScores();
  ResetFontSlots();
  ResetPalette();
  // Empties the page slots and fills the row offsets, so it must run before SetUpPages allocates
  // pages.
  InitGraphics();
  ResetSoundCard();
}

void SetUpPages() {
  // Ends the program on an adapter without VGA, before any page is allocated.
  SetGraphicsMode();
  AllocPage(1);
  AllocPage(2);
  ClearPage(VisiblePage(), 0);
  ClearPage(WorkPage(), 0);
  ClearPage(BackdropPage(), 0);
}

void SpindropperMain() {
  SetUpModules();
  ReportSoundCard();
  WaitMs(500);

  GameAssets& assets = Assets();
  // The title fills this buffer, twice; the other two blocks must exist before LoadResources
  // receives them.
  assets.introSampleBuffer = HeapAlloc(kIntroSampleBufferBytes);
  assets.gameOverSample = HeapAlloc(kGameOverSampleBytes);
  assets.shotSample = HeapAlloc(kShotSampleBytes);

  SetUpPages();
  ResetFontSlots();
  SeedRandomFromClock();

  // The clock runs from here on, through the title and the ready screen; the first game resets it.
  GameClock& clock = Clock();
  clock.ticks = 0;
  clock.seconds = 0;
  clock.hours = 0;
  clock.frozen = false;
  InstallClock();

  PaletteTable palette{};
  LoadResources({palette, assets.sprites, assets.gameOverSample, assets.shotSample},
                ReportLoadError);
  WaitMs(500);
  TitleSequence();
  WaitMs(500);
  ReadyScreen();
  PlayLoop();
}
