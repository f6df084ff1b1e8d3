#include "tests/resources/loader_exercise.h"

#include <algorithm>
#include <array>
#include <vector>

#include "game/game_assets.h"
#include "game/title.h"
#include "graphics/sprites.h"
#include "platform/host/virtual/virtual_host.h"
#include "platform/services/heap.h"
#include "platform/services/memory_files.h"
#include "platform/services/program.h"
#include "resources/resource_file.h"
#include "sound/sound_card.h"
#include "tests/resources/data_file_fixture.h"
#include "text/draw_text.h"
#include "text/fonts.h"

namespace {

constexpr const char* kRunFolder = "/run";

struct ExerciseState {
  ExerciseOutcome outcome;
  std::array<uint8_t, kPageBytes> pageBytes{};
  std::span<const uint8_t> file;  // the data file being exercised
  VirtualHost* host = nullptr;
};

ExerciseState exercise;

// The disk of every run: the data file is all it holds. One for the process, so that an input
// costs no folder and no file on the real disk.
MemoryFileSystem& Disk() {
  static MemoryFileSystem disk = [] {
    MemoryFileSystem made;
    made.MakeFolder(kRunFolder);
    return made;
  }();
  return disk;
}

// Plays the sample at the card and checks that the card was handed exactly the bytes that lie
// `fromEnd` bytes before the end of the data file (at the DSP's rate, which is near the one
// asked for).
void PlayAndCompare(RealPointer buffer, uint16_t lengthBytes, uint16_t rateHz, int32_t fromEnd) {
  PlaySample(buffer, lengthBytes, rateHz);
  const auto& samples = exercise.host->Samples();
  const std::size_t at = exercise.file.size() - std::size_t(fromEnd);
  const auto expected = exercise.file.subspan(at, lengthBytes);
  if (samples.empty() || !std::equal(samples.back().samples.begin(), samples.back().samples.end(),
                                     expected.begin(), expected.end())) {
    exercise.outcome.samplesIntact = false;
  }
}

// Each sprite on, across and far off every edge of the page, at its own size and scaled. The
// draws visit only what lands on the page, so the places mostly put a corner or an edge of the
// sprite on it: the clipping is what a damaged file can get wrong, and a draw that covers the
// whole page costs a fuzzer input its speed.
void DrawEverything(const LoadedResources& loaded) {
  Page page{exercise.pageBytes};
  for (const Sprite& sprite : loaded.sprites) {
    const int16_t width = int16_t(SpriteWidth(sprite));
    const int16_t height = int16_t(SpriteHeight(sprite));
    const int16_t places[][2] = {
        {int16_t(1 - width), int16_t(1 - height)},
        {319, 199},
        {-32768, -32768},
        {32767, 32767},
        {300, 190},
        {-5, 100},
        {int16_t(320 - width), int16_t(200 - height)},  // the whole sprite, at the corner
    };
    for (const auto& place : places) {
      PutSprite(place[0], place[1], sprite, page);
      PutSpriteOpaque(place[0], place[1], sprite, page);
    }
    const uint16_t small[][2] = {{0, 0}, {1, 1}, {1, 2}, {2, 2}};
    const int16_t smallPlaces[][2] = {{0, 0}, {-10, -10}, {310, 195}, {35, 15}, {-32768, 100}};
    for (const auto& size : small) {
      for (const auto& place : smallPlaces) {
        PutSpriteScaled(place[0], place[1], size[0], size[1], sprite, page);
        PutSpriteScaledTransparent(place[0], place[1], size[0], size[1], sprite, page);
      }
    }
    // At its own size, as the title draws the first logo, and three times as large, with only a
    // corner on the page or far off it.
    for (const auto& size : {std::array<int32_t, 2>{width, height},
                             std::array<int32_t, 2>{2 * width + 1, 3 * height}}) {
      const auto targetWidth = uint16_t(size[0]);
      const auto targetHeight = uint16_t(size[1]);
      const int16_t largePlaces[][2] = {
          {int16_t(8 - size[0]), int16_t(8 - size[1])},
          {310, 195},
          {-32768, 100},
          {-10, int16_t(205 - size[1])},
      };
      for (const auto& place : largePlaces) {
        PutSpriteScaled(place[0], place[1], targetWidth, targetHeight, sprite, page);
        PutSpriteScaledTransparent(place[0], place[1], targetWidth, targetHeight, sprite, page);
      }
    }
    PutSpriteScaled(35, 15, uint16_t(width), uint16_t(height), sprite, page);
    // Targets a row taller than the page and larger, mostly off it.
    PutSpriteScaled(0, 195, 320, 201, sprite, page);
    PutSpriteScaledTransparent(310, 195, 320, 201, sprite, page);
    for (const int16_t x : {int16_t(-32768), int16_t(319)}) {
      PutSpriteScaled(x, 195, 65535, 65535, sprite, page);
      PutSpriteScaledTransparent(x, 195, 65535, 65535, sprite, page);
    }
  }

  // Texts in both fonts, every byte value 1 to 255 among them, with the accents and cedillas, at
  // the page's edges and far off it, with the spacings the game uses, none and overlapping cells;
  // slot numbers out of range and an empty slot with one text each.
  std::vector<uint8_t> everyCode;
  for (int code = 1; code < 256; ++code) everyCode.push_back(uint8_t(code));
  const ShortText texts[] = {
      ShortText::FromBytes(everyCode),
      "VOC^E FICOU NA 01 POSIC,{AO!!! ",
      "C,c,C^,|{`'^",
      "TEMPO: 00:00.00  LEVEL:01  N.TIROS:01   ARANHAS :00",
  };
  const int16_t places[][2] = {{0, 0}, {-40, -3}, {310, 199}, {2, 194}, {100, -30}, {-32768, 100}};
  // The long texts put up to 255 and 51 glyphs on the page for each spacing: the one of every
  // code goes only where the page's edges cut it, with its two extreme spacings, and the panel's
  // line with the game's own spacing. The short ones take every place and spacing.
  const int16_t edges[][2] = {{-40, -3}, {310, 199}, {2, 194}};
  for (const uint8_t slot : {1, 2}) {
    const int16_t width = FontSlotAt(slot).width;
    const int16_t spacings[] = {1, -20, 25, int16_t(-width)};
    for (const auto& place : edges) {
      for (const int16_t spacing : {int16_t(1), int16_t(-width)}) {
        DrawText(place[0], place[1], texts[0], slot, page, spacing, 0, 12);
        DrawText(place[0], place[1], texts[0], slot, page, spacing, 1, 250);
      }
    }
    for (const auto& place : places) {
      DrawText(place[0], place[1], texts[3], slot, page, 1, 0, 12);
      DrawText(place[0], place[1], texts[3], slot, page, 1, 1, 250);
      for (const ShortText& text : {texts[1], texts[2]}) {
        for (const int16_t spacing : spacings) {
          DrawText(place[0], place[1], text, slot, page, spacing, 0, 12);
          DrawText(place[0], place[1], text, slot, page, spacing, 1, 250);
        }
      }
    }
  }
  for (const uint8_t slot : {0, 3, 5}) {
    DrawText(0, 0, texts[2], slot, page, 1, 0, 12);
    DrawText(310, 199, texts[0], slot, page, -1, 1, 250);
  }
}

void ExerciseMain() {
  ResetFontSlots();
  ResetSoundCard();
  ProbeSoundCard(2);
  const int32_t freeAtStart = HeapFreeTotal();
  // The blocks in the start-up's order: the title's sound buffer first.
  const RealPointer introSample = HeapAlloc(kIntroSampleBufferBytes);
  // A failed phase ends the program with exit code 1, as the start-up's read-error report does.
  LoadedResources loaded = LoadResourcesIntoNewBlocks([] { ExitProgram(1); });
  DrawEverything(loaded);
  exercise.outcome.loaded = true;

  // The game's sounds as the play loop and the game over play them, then the title's, read and
  // played as the title does.
  exercise.outcome.samplesIntact = true;
  PlayAndCompare(loaded.gameOverSample, ResourceFile::kGameOverSampleBytes, 8000,
                 ResourceFile::kGameOverSampleFromEnd);
  PlayAndCompare(loaded.shotSample, ResourceFile::kShotSampleBytes, 11000,
                 ResourceFile::kShotSampleFromEnd);
  FileHandle file;
  ReadFirstIntroSample(file, introSample);
  PlayAndCompare(introSample, ResourceFile::kIntroSample1Bytes, kIntroSampleRateHz,
                 ResourceFile::kIntroSample1FromEnd);
  ReadSecondIntroSample(file, introSample);
  PlayAndCompare(introSample, ResourceFile::kIntroSample2Bytes, kIntroSampleRateHz,
                 ResourceFile::kIntroSample2FromEnd);
  exercise.outcome.titleSamplesRead = true;
  HeapFree(introSample, kIntroSampleBufferBytes);

  for (Sprite& sprite : loaded.sprites) FreeSprite(sprite);
  FreeFont(1);
  FreeFont(2);
  HeapFree(loaded.gameOverSample, ResourceFile::kGameOverSampleBytes);
  HeapFree(loaded.shotSample, ResourceFile::kShotSampleBytes);
  exercise.outcome.heapRestored = HeapFreeTotal() == freeAtStart;
}

}  // namespace

ExerciseOutcome ExerciseDataFile(std::span<const uint8_t> bytes) {
  MemoryFileSystem& disk = Disk();
  disk.WriteFile(std::string(kRunFolder) + "/" + ResourceFile::kName, bytes);
  exercise.outcome = ExerciseOutcome{};
  exercise.file = bytes;
  VirtualHost host;
  exercise.host = &host;
  ProgramOptions options;
  options.runFolder = kRunFolder;
  options.fileSystem = &disk;
  exercise.outcome.exitCode = RunProgram(host, ExerciseMain, options);
  exercise.outcome.console = host.ConsoleText();
  exercise.host = nullptr;
  return exercise.outcome;
}
