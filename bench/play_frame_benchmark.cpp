// One frame of the play loop as the game composes it, without the wait for the retrace: the
// backdrop copied to the work page, 17 threads, 17 spiders, 10 shots and the cannon (28 sprites),
// the panel's box and text, and the work page copied to display memory.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/game_assets.h"
#include "game/play_loop.h"
#include "graphics/display.h"
#include "platform/host/virtual/virtual_host.h"
#include "platform/services/heap.h"
#include "platform/services/program.h"
#include "resources/resource_file.h"
#include "text/fonts.h"

namespace {

benchmark::State* currentState = nullptr;

// Everything the start-up loads, by its own loader.
void LoadGameResources() {
  GameAssets& assets = Assets();
  assets.gameOverSample = HeapAlloc(ResourceFile::kGameOverSampleBytes);
  assets.shotSample = HeapAlloc(ResourceFile::kShotSampleBytes);
  PaletteTable palette{};
  LoadResources({palette, assets.sprites, assets.gameOverSample, assets.shotSample}, [] {
    currentState->SkipWithError("the data file could not be read");
    ExitProgram(1);
  });
}

// A busy moment of a game: spiders at many heights, all ten shots in flight below them.
void SetBusyFrame(PlayState& state) {
  for (int s = 0; s < kSpiderCount; ++s) state.spiderY[std::size_t(s)] = uint8_t(5 * s);
  for (int i = 0; i < kShotSlots; ++i) {
    state.shots[std::size_t(i)] = Shot{true, uint16_t(20 + 28 * i), 110 + 4 * i};
  }
  state.shotCount = kShotSlots;
}

void MeasureFrames() {
  benchmark::State& state = *currentState;
  ResetAssets();
  InitGraphics();
  SetGraphicsMode();
  AllocPage(1);
  AllocPage(2);
  ResetFontSlots();
  LoadGameResources();
  PlayState play;
  StartGame(play);
  for (auto _ : state) {
    SetBusyFrame(play);
    ComposeFrame(play);
    CopyPage(WorkPage(), VisiblePage());
    benchmark::DoNotOptimize(VisiblePage()[32000]);
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void PlayFrameWithoutRetraceWait(benchmark::State& state) {
  currentState = &state;
  VirtualHost host;
  ProgramOptions options;
  options.runFolder = std::filesystem::path(SPINDROPPER_DATA_FILE).parent_path();
  RunProgram(host, MeasureFrames, options);
  currentState = nullptr;
}

}  // namespace

BENCHMARK(PlayFrameWithoutRetraceWait);
BENCHMARK_MAIN();
