// Showing one frame in the SDL host's window: the DAC colours and display memory into the
// streaming texture, and the whole present with the copy to the window. Run it under an X server
// without a GPU as the window benchmark does:
//
//   SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 DISPLAY=:96 bench/present_benchmark

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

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

SdlHost* OpenHost() {
  SdlHostSettings settings;
  settings.soundOff = true;
  static SdlHost host(settings);
  if (!host.CanOpenDisplay()) return nullptr;
  host.OpenDisplay();
  return &host;
}

// The palette stays: the colour table is kept, and only display memory is converted.
void BM_UploadFrame(benchmark::State& state) {
  SdlHost* host = OpenHost();
  if (!host) {
    state.SkipWithError("no display to open a window on");
    return;
  }
  Scene scene;
  uint64_t retrace = 0;
  for (auto _ : state) host->UploadFrame(scene.Frame(retrace++));
}
BENCHMARK(BM_UploadFrame);

// A fade: the palette changes every frame, so the 256 colours are converted again as well.
void BM_UploadFrameDuringAFade(benchmark::State& state) {
  SdlHost* host = OpenHost();
  if (!host) {
    state.SkipWithError("no display to open a window on");
    return;
  }
  Scene scene;
  uint64_t retrace = 0;
  for (auto _ : state) {
    scene.palette[retrace % 768] = uint8_t(retrace % 64);
    host->UploadFrame(scene.Frame(retrace++));
  }
}
BENCHMARK(BM_UploadFrameDuringAFade);

// The whole present: upload, then the texture scaled onto the 960x720 window and shown.
void BM_PresentFrame(benchmark::State& state) {
  SdlHost* host = OpenHost();
  if (!host) {
    state.SkipWithError("no display to open a window on");
    return;
  }
  Scene scene;
  uint64_t retrace = 0;
  for (auto _ : state) host->PresentFrame(scene.Frame(retrace++));
}
BENCHMARK(BM_PresentFrame);

}  // namespace

BENCHMARK_MAIN();
