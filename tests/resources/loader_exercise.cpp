#include "tests/resources/loader_exercise.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "graphics/sprites.h"
#include "platform/host/virtual/virtual_host.h"
#include "platform/services/heap.h"
#include "platform/services/program.h"
#include "resources/resource_file.h"
#include "tests/resources/data_file_fixture.h"
#include "text/draw_text.h"
#include "text/fonts.h"

namespace {

struct ExerciseState {
  ExerciseOutcome outcome;
  std::array<uint8_t, kPageBytes> pageBytes{};
};

ExerciseState exercise;

void DrawEverything(const LoadedResources& loaded) {
  Page page{exercise.pageBytes};
  for (const Sprite& sprite : loaded.sprites) {
    const int16_t width = int16_t(SpriteWidth(sprite));
    const int16_t height = int16_t(SpriteHeight(sprite));
    const int16_t places[][2] = {
        {0, 0},         {int16_t(1 - width), int16_t(1 - height)},
        {319, 199},     {-32768, -32768},
        {32767, 32767}, {300, 190},
        {-5, 100},      {int16_t(320 - width), int16_t(200 - height)},
    };
    for (const auto& place : places) {
      PutSprite(place[0], place[1], sprite, page);
      PutSpriteOpaque(place[0], place[1], sprite, page);
    }
    const uint16_t sizes[][2] = {
        {0, 0},
        {1, 1},
        {1, 2},
        {2, 2},
        {uint16_t(width), uint16_t(height)},
        {uint16_t(2 * width + 1), uint16_t(3 * height)},
    };
    const int16_t scaledPlaces[][2] = {{0, 0}, {-10, -10}, {310, 195}, {35, 15}, {-32768, 100}};
    for (const auto& size : sizes) {
      for (const auto& place : scaledPlaces) {
        PutSpriteScaled(place[0], place[1], size[0], size[1], sprite, page);
        PutSpriteScaledTransparent(place[0], place[1], size[0], size[1], sprite, page);
      }
    }
    // Targets as large as the page and larger, mostly off it: the draws visit only what lands on
    // the page, so these stay cheap.
    PutSpriteScaled(0, 0, 320, 201, sprite, page);
    PutSpriteScaledTransparent(310, 195, 320, 201, sprite, page);
    for (const int16_t x : {int16_t(-32768), int16_t(319)}) {
      PutSpriteScaled(x, 195, 65535, 65535, sprite, page);
      PutSpriteScaledTransparent(x, 195, 65535, 65535, sprite, page);
    }
  }

  std::vector<uint8_t> everyCode;
  for (int code = 1; code < 256; ++code) everyCode.push_back(uint8_t(code));
  const ShortText texts[] = {
      ShortText::FromBytes(everyCode),
      "VOC^E FICOU NA 01 POSIC,{AO!!! ",
      "C,c,C^,|{`'^",
      "TEMPO: 00:00.00  LEVEL:01  N.TIROS:01   ARANHAS :00",
  };
  const int16_t places[][2] = {{0, 0}, {-40, -3}, {310, 199}, {2, 194}, {100, -30}, {-32768, 100}};
  for (const uint8_t slot : {0, 1, 2, 3, 5}) {
    const int16_t width = FontSlotAt(slot).width;
    for (const ShortText& text : texts) {
      for (const auto& place : places) {
        for (const int16_t spacing : {int16_t(1), int16_t(-20), int16_t(25), int16_t(-width)}) {
          DrawText(place[0], place[1], text, slot, page, spacing, 0, 12);
          DrawText(place[0], place[1], text, slot, page, spacing, 1, 250);
        }
      }
    }
  }
}

void ExerciseMain() {
  ResetFontSlots();
  const int32_t freeAtStart = HeapFreeTotal();
  LoadedResources loaded = LoadLikeStartUp();
  DrawEverything(loaded);
  exercise.outcome.loaded = true;

  for (Sprite& sprite : loaded.sprites) FreeSprite(sprite);
  FreeFont(1);
  FreeFont(2);
  HeapFree(loaded.gameOverSample, ResourceFile::kGameOverSampleBytes);
  HeapFree(loaded.shotSample, ResourceFile::kShotSampleBytes);
  exercise.outcome.heapRestored = HeapFreeTotal() == freeAtStart;
}

}  // namespace

ExerciseOutcome ExerciseDataFile(std::span<const uint8_t> bytes) {
  static const std::filesystem::path folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "spindropper-exercise-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  {
    std::ofstream out(folder / ResourceFile::kName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  exercise.outcome = ExerciseOutcome{};
  VirtualHost host;
  exercise.outcome.exitCode = RunProgram(host, ExerciseMain, ProgramOptions{folder});
  exercise.outcome.console = host.ConsoleText();
  return exercise.outcome;
}
