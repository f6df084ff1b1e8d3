// Showing one frame: the host's own palette and scaling pass alone (no window needed), and the
// SDL host's whole present into a real window, each way of scaling. The present needs an X
// server; under one without a GPU the host takes its own pass:
//
//   DISPLAY=:96 bench/present_benchmark
//   DISPLAY=:96 SPINDROPPER_RENDERER=accelerated bench/present_benchmark   # through SDL's renderer

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/picture/changed_pixels.h"
#include "platform/host/picture/picture_scaler.h"
#include "platform/host/sdl/sdl_host.h"

namespace {

struct Scene {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::array<uint8_t, 768> palette{};
  Scene() {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i % 320) ^ (i / 320));
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t((i * 7) % 64);
  }
  DisplayFrame Frame(uint64_t retrace) const { return DisplayFrame{pixels, palette, retrace}; }
};

const ScalingMode kModes[] = {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Integer};

// The pass into a buffer of the window's size: args are the mode and the window's width (4:3).
void BM_PaintPicture(benchmark::State& state) {
  const auto mode = kModes[state.range(0)];
  const int width = int(state.range(1));
  const int height = width * 3 / 4;
  Scene scene;
  std::array<uint32_t, 256> colours{};
  for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i * 0x010203u;
  std::vector<uint32_t> window(std::size_t(width) * height);
  std::vector<uint32_t> lines;
  const PictureLayout layout = LayOutPicture(mode, width, height);
  for (auto _ : state) {
    PaintPicture(layout, scene.pixels, colours, window.data(), width, lines);
    benchmark::DoNotOptimize(window.data());
  }
  state.SetLabel(ScalingModeName(mode));
}
BENCHMARK(BM_PaintPicture)->ArgsProduct({{0, 1, 2}, {960, 1440}})->Unit(benchmark::kMicrosecond);

// A frame of play as the pass sees it: ten spiders a row further down their threads, the cannon a
// step on, the panel's clock. The marking of the changed pixels against the frame before, their
// rectangles and the painting of those alone, in each mode at 960x720.
void BM_PaintChangedRectangles(benchmark::State& state) {
  const auto mode = kModes[state.range(0)];
  Scene before;
  Scene after = before;
  auto box = [&](int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) after.pixels[std::size_t(y * 320 + x)] ^= 0x21;
    }
  };
  for (int spider = 0; spider < 10; ++spider) {
    box(8 + spider * 30, 20 + spider * 13, 18, 1);  // the row the spider leaves
    box(8 + spider * 30, 38 + spider * 13, 18, 1);  // the row it takes
    box(16 + spider * 30, 20 + spider * 13, 1, 1);  // its thread's end
  }
  box(150, 176, 20, 16);  // the cannon
  box(40, 193, 30, 5);    // the clock's digits
  std::array<uint32_t, 256> colours{};
  for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i * 0x010203u;
  std::vector<uint32_t> window(std::size_t(960) * 720);
  std::vector<uint32_t> lines;
  const PictureLayout layout = LayOutPicture(mode, 960, 720);
  std::size_t rects = 0;
  for (auto _ : state) {
    ChangedPixels changed;
    for (int row = 0; row < 200; ++row) {
      changed.MarkRow(row, before.pixels.data() + row * 320, after.pixels.data() + row * 320);
    }
    std::vector<PictureRect> shown;
    for (const PictureRect& rect : changed.Rectangles())
      shown.push_back(ScreenRectOf(layout, rect));
    PaintPictureRects(layout, after.pixels, colours, window.data(), 960, lines, shown);
    rects = shown.size();
    benchmark::DoNotOptimize(window.data());
  }
  state.SetLabel(std::string(ScalingModeName(mode)) + ", " + std::to_string(rects) + " rectangles");
}
BENCHMARK(BM_PaintChangedRectangles)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// What a full repaint is measured against: a plain copy of a buffer of the window's size (4:3)
// into another.
void BM_CopyWindow(benchmark::State& state) {
  const int width = int(state.range(0));
  const std::size_t pixels = std::size_t(width) * std::size_t(width * 3 / 4);
  std::vector<uint32_t> from(pixels, 0xFF102030u);
  std::vector<uint32_t> to(pixels);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), pixels * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyWindow)->Arg(960)->Arg(1440)->Unit(benchmark::kMicrosecond);

SdlHost* OpenHost(ScalingMode mode) {
  static SdlHost* host = nullptr;
  static ScalingMode opened = ScalingMode::Sharp;
  if (host && opened == mode) return host;
  delete host;
  SdlHostSettings settings = SdlHostSettings::FromEnvironment();
  settings.soundOff = true;
  settings.scaling = ScalingModeName(mode);
  settings.presentation = "immediate";
  host = new SdlHost(settings);
  opened = mode;
  if (!host->CanOpenDisplay()) return nullptr;
  host->OpenDisplay();
  return host;
}

// The whole present of a changed frame into the 960x720 window, through the painter the host
// chose; each frame differs from the last in one pixel, so none is skipped.
void BM_PresentFrame(benchmark::State& state) {
  const auto mode = kModes[state.range(0)];
  SdlHost* host = OpenHost(mode);
  if (!host) {
    state.SkipWithError("no display to open a window on");
    return;
  }
  Scene scene;
  uint64_t retrace = 0;
  for (auto _ : state) {
    scene.pixels[retrace % 64000] = uint8_t(retrace);
    host->PresentFrame(scene.Frame(retrace++));
  }
  state.SetLabel(std::string(ScalingModeName(mode)) + ", " + PresentPathName(host->Path()));
}
BENCHMARK(BM_PresentFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A frame equal to the last one: nothing is painted or presented.
void BM_PresentUnchangedFrame(benchmark::State& state) {
  SdlHost* host = OpenHost(ScalingMode::Sharp);
  if (!host) {
    state.SkipWithError("no display to open a window on");
    return;
  }
  Scene scene;
  uint64_t retrace = 0;
  host->PresentFrame(scene.Frame(retrace++));
  for (auto _ : state) host->PresentFrame(scene.Frame(retrace++));
}
BENCHMARK(BM_PresentUnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
