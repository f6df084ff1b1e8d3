// The SDL host's window: opening and closing it at the mode sets, fullscreen, and showing display
// memory through the DAC's colours, letterboxed at 4:3.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/host/colour.h"
#include "platform/host/letterbox.h"
#include "platform/host/sdl/sdl_host.h"

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
// A VGA monitor shows the 320x200 mode at 4:3: each pixel is 1.2 times as tall as wide, so the
// window's size is counted in 320x240 units.
constexpr int kShownHeight = 240;

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The window's scale: the one asked for, or the largest that the desktop's usable area (without
// its panels) holds, and never below 1.
int FittingScale(int wantedScale) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    return wantedScale;
  }
  const int fitting = std::min(usable.w / kScreenWidth, usable.h / kShownHeight);
  return std::max(1, std::min(wantedScale, fitting));
}

}  // namespace

void SdlHost::OpenDisplay() {
  if (!videoReady_ || window_) return;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const int scale = FittingScale(settings_.windowScale);
  window_ = SDL_CreateWindow("Spindropper", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kShownHeight * scale, flags);
  if (!window_) return;
  WatchDisplayConnection();
  SetWindowIcon();
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  }
  if (texture_) {
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  }
  SDL_StartTextInput();
  paletteKnown_ = false;
  Redraw();
}

void SdlHost::SetWindowIcon() {
  const int size = settings_.windowIconSize;
  if (size <= 0 || settings_.windowIcon.size() < std::size_t(size) * std::size_t(size) * 4) return;
  // SDL only reads the pixels, and copies them for the window.
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(settings_.windowIcon.data()), size,
                                         size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void SdlHost::CloseDisplay() {
  if (!window_) return;
  SDL_StopTextInput();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void SdlHost::ToggleFullscreen() {
  if (!window_) return;
  const bool isFullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, isFullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The picture scaled to fit, and black bars where the window is wider or taller than 4:3. Only
// the bars are filled: the picture covers the rest, and at the default size there are no bars.
void SdlHost::Redraw() {
  if (!renderer_) return;
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return;
  const PictureRect picture = FitPicture(outputWidth, outputHeight);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (picture.x > 0) {
    const SDL_Rect bars[2] = {
        {0, 0, picture.x, outputHeight},
        {picture.x + picture.width, 0, outputWidth - picture.x - picture.width, outputHeight}};
    SDL_RenderFillRects(renderer_, bars, 2);
  }
  if (picture.y > 0) {
    const SDL_Rect bars[2] = {
        {0, 0, outputWidth, picture.y},
        {0, picture.y + picture.height, outputWidth, outputHeight - picture.y - picture.height}};
    SDL_RenderFillRects(renderer_, bars, 2);
  }
  if (texture_) {
    const SDL_Rect shown{picture.x, picture.y, picture.width, picture.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &shown);
  } else {
    SDL_RenderClear(renderer_);
  }
  SDL_RenderPresent(renderer_);
}

void SdlHost::PresentFrame(const DisplayFrame& frame) {
  if (!texture_) return;
  KeepFrame(frame);
  UploadFrame(frame);
  Redraw();
  if (settings_.benchMarkers) CountBenchFrame();
}

void SdlHost::UploadFrame(const DisplayFrame& frame) {
  if (!texture_) return;
  if (!paletteKnown_ || frame.palette.size() != lastPalette_.size() ||
      !std::equal(frame.palette.begin(), frame.palette.end(), lastPalette_.begin())) {
    ExpandDacPalette(frame.palette, colours_);
    const std::size_t kept = std::min(frame.palette.size(), lastPalette_.size());
    std::copy_n(frame.palette.begin(), kept, lastPalette_.begin());
    paletteKnown_ = frame.palette.size() == lastPalette_.size();
  }
  void* pixels = nullptr;
  int pitchBytes = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitchBytes) != 0) return;
  const std::size_t available = frame.pixels.size();
  for (int y = 0; y < kScreenHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitchBytes);
    const std::size_t rowStart = std::size_t(y) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::size_t at = rowStart + std::size_t(x);
      row[x] = colours_[at < available ? frame.pixels[at] : 0];
    }
  }
  SDL_UnlockTexture(texture_);
}

// The window benchmark's markers, as the measuring harness expects them in the working directory:
// START.TXT just before the first frame is counted, RESULT.TXT right after the last; then the
// program stays idle for 200 ms, so that its CPU time can be read, and ends at once with exit
// code 0 (the harness takes any other code for a failed run).
void SdlHost::CountBenchFrame() {
  if (benchDone_) return;
  const int64_t now = SteadyNowNs();
  if (benchStartNs_ < 0) {
    if (std::FILE* marker = std::fopen("START.TXT", "w")) std::fclose(marker);
    benchStartNs_ = now;
    return;
  }
  ++benchFrames_;
  const double seconds = double(now - benchStartNs_) / 1e9;
  if (seconds < settings_.benchSeconds) return;
  if (std::FILE* result = std::fopen("RESULT.TXT", "w")) {
    std::fprintf(result, "frames=%llu seconds=%.3f fps=%.2f\n", (unsigned long long)benchFrames_,
                 seconds, double(benchFrames_) / seconds);
    std::fclose(result);
  }
  std::fprintf(stderr, "frames=%llu seconds=%.3f fps=%.2f\n", (unsigned long long)benchFrames_,
               seconds, double(benchFrames_) / seconds);
  benchDone_ = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  CloseDisplay();
  if (audioDevice_ != 0) SDL_CloseAudioDevice(audioDevice_);
  SDL_Quit();
  std::fflush(stdout);
  std::_Exit(0);
}
