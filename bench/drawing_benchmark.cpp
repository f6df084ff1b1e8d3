// The drawing steps of a play frame, each on its own: the page copy, the transparent draw of a
// spider sprite and the panel line in the small font. Sprite and font come from the built data
// file, so the figures are those of the game's own art.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "graphics/display.h"
#include "graphics/sprites.h"
#include "platform/host/virtual/virtual_host.h"
#include "platform/services/program.h"
#include "resources/resource_file.h"
#include "text/draw_text.h"
#include "text/fonts.h"

namespace {

namespace fs = std::filesystem;

// The benchmark runs as the program under the virtual host, so that pages, sprites and fonts
// live on the emulated heap as in the game.
benchmark::State* currentState = nullptr;
void (*currentBody)(benchmark::State&) = nullptr;

void BenchmarkEntry() { currentBody(*currentState); }

void RunAsProgram(benchmark::State& state, void (*body)(benchmark::State&)) {
  const fs::path dataFile = SPINDROPPER_DATA_FILE;
  if (!fs::exists(dataFile)) {
    state.SkipWithError("the data file is missing: build spindropper_data");
    return;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("spindropper-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file(dataFile, folder / "SPINDRP.DAT", fs::copy_options::overwrite_existing);
  currentState = &state;
  currentBody = body;
  VirtualHost host;
  ProgramOptions options;
  options.runFolder = folder;
  RunProgram(host, BenchmarkEntry, options);
  fs::remove_all(folder);
}

// The palette, sprites and fonts as the start-up loads them, by its own loader; the fonts go to
// slots 1 and 2.
LoadedResources LoadArt() {
  return LoadResourcesIntoNewBlocks([] {
    currentState->SkipWithError("the data file could not be read");
    ExitProgram(1);
  });
}

void BM_CopyPage(benchmark::State& state) {
  RunAsProgram(state, [](benchmark::State& s) {
    InitGraphics();
    AllocPage(1);
    AllocPage(2);
    ClearPage(BackdropPage(), 7);
    for (auto _ : s) {
      CopyPage(BackdropPage(), WorkPage());
      benchmark::DoNotOptimize(WorkPage().data());
      benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * kPageBytes);
  });
}
BENCHMARK(BM_CopyPage);

void BM_PutSpriteSpider(benchmark::State& state) {
  RunAsProgram(state, [](benchmark::State& s) {
    InitGraphics();
    AllocPage(1);
    const LoadedResources art = LoadArt();
    const Sprite& spider = art.sprites[SpriteSlot::kSpider1];
    s.SetLabel(std::to_string(SpriteWidth(spider)) + "x" + std::to_string(SpriteHeight(spider)));
    int16_t x = 7;
    for (auto _ : s) {
      PutSprite(x, 40, spider, WorkPage());
      x = int16_t(x == 295 ? 7 : x + 18);  // the seventeen columns of the play screen
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK(BM_PutSpriteSpider);

void BM_DrawTextPanel(benchmark::State& state) {
  RunAsProgram(state, [](benchmark::State& s) {
    InitGraphics();
    AllocPage(1);
    LoadArt();
    const FontSlot& font = FontSlotAt(1);
    s.SetLabel("font " + font.tag.Utf8());
    const ShortText panel("TEMPO: 00:01.23  LEVEL:01  N.TIROS:01   ARANHAS :00");
    for (auto _ : s) {
      DrawText(2, 194, panel, 1, WorkPage(), 1, 0, 0);
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK(BM_DrawTextPanel);

}  // namespace

BENCHMARK_MAIN();
