// The SDL host's window: opening and closing it at the mode sets, fullscreen, and showing display
// memory through the DAC's colours at 4:3, through one of the painters (sdl_painters.h), as each
// frame finishes or at the monitor's syncs (frame_pacing.h). A frame equal to the last one shown,
// pixels and palette alike, is not painted again.

#include <algorithm>

#include "platform/host/sdl/sdl_host.h"
#include "platform/host/sdl/sdl_painters.h"
#include "platform/host/sdl/sdl_window_system.h"

namespace {

constexpr std::size_t kFramePixels = std::size_t(kGameWidth) * kGameHeight;
// A VGA monitor shows the 320x200 mode at 4:3: each pixel is 1.2 times as tall as wide, so the
// window's size is counted in 320x240 units.
constexpr int kShownHeight = 240;

// The window's scale: the one asked for, or the largest that the desktop's usable area (without
// its panels) holds, and never below 1.
int FittingScale(int wantedScale) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    return wantedScale;
  }
  const int fitting = std::min(usable.w / kGameWidth, usable.h / kShownHeight);
  return std::max(1, std::min(wantedScale, fitting));
}

// A present that took this long waited for the monitor's sync, and so came back at one.
constexpr int64_t kPresentWaitedNs = 500'000;

}  // namespace

void SdlHost::OpenDisplay() {
  if (!videoReady_ || window_) return;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const int scale = FittingScale(settings_.windowScale);
  window_ = SDL_CreateWindow("Spindropper", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kGameWidth * scale, kShownHeight * scale, flags);
  if (!window_) return;
  WatchDisplayConnection();
  SetWindowIcon();
  painter_ = MakePainter(window_, renderer_, scaling_);
  path_ = painter_->Path();
  SDL_StartTextInput();
  keptPixels_.assign(kFramePixels, 0);
  keptPalette_.fill(0);
  kept_ = false;
  changed_.MarkAll();
  paletteChanged_ = true;
  layOutAgain_ = true;
  drawAgain_ = true;
  frames_ = FrameChooser{};
  ChooseTiming();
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
  if (DisplayConnectionLost()) {
    // Taking the window's surface or the window down waits for the server's answer, which never
    // comes: both are left to the system, which takes them back as the process ends right after.
    [[maybe_unused]] Painter* left = painter_.release();
    window_ = nullptr;
    return;
  }
  SDL_StopTextInput();
  painter_.reset();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
}

// Where the window system carries out the change, a size event follows; where it does not (no
// window manager), the window keeps its size while SDL takes it for the new one: either way the
// picture is laid out again from the window's real size.
void SdlHost::ToggleFullscreen() {
  if (!window_) return;
  const bool isFullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, isFullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  layOutAgain_ = true;
}

// At the monitor's pace where it runs at another rate than the VGA and the painter can wait for
// its sync; otherwise each frame as it finishes.
void SdlHost::ChooseTiming() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const double refreshHz =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  timing_ = ChoosePresentTiming(presentation_, painter_->VsyncAvailable(), refreshHz);
  painter_->SetVsync(timing_ == PresentTiming::AtSync);
  syncs_ = SyncClock::AtRate(refreshHz, NowNs());
}

void SdlHost::PresentFrame(const DisplayFrame& frame) {
  if (!painter_) return;
  // Row by row against the frame kept: the rows that differ are kept, and their pixels that
  // differ are marked for painting.
  bool pixelsChanged = !kept_ || frame.pixels.size() < kFramePixels;
  if (frame.pixels.size() < kFramePixels) {
    std::fill(keptPixels_.begin(), keptPixels_.end(), uint8_t(0));
    std::copy(frame.pixels.begin(), frame.pixels.end(), keptPixels_.begin());
    changed_.MarkAll();
  } else {
    if (!kept_) changed_.MarkAll();
    for (int row = 0; row < kGameHeight; ++row) {
      const uint8_t* from = frame.pixels.data() + std::ptrdiff_t(row) * kGameWidth;
      uint8_t* kept = keptPixels_.data() + std::ptrdiff_t(row) * kGameWidth;
      if (!changed_.MarkRow(row, kept, from)) continue;
      std::copy(from, from + kGameWidth, kept);
      pixelsChanged = true;
    }
  }
  const bool samePalette =
      kept_ && frame.palette.size() == keptPalette_.size() &&
      std::equal(keptPalette_.begin(), keptPalette_.end(), frame.palette.begin());
  if (!pixelsChanged && samePalette && !drawAgain_ && !layOutAgain_) return;
  if (!samePalette) {
    const std::size_t copied = std::min(frame.palette.size(), keptPalette_.size());
    std::copy_n(frame.palette.begin(), copied, keptPalette_.begin());
    std::fill(keptPalette_.begin() + std::ptrdiff_t(copied), keptPalette_.end(), uint8_t(0));
    paletteChanged_ = true;
  }
  kept_ = true;
  keptRetrace_ = frame.retraceIndex;
  frames_.Finished(frame.retraceIndex);
  // A window that was exposed or changed is drawn again at once, whatever the timing.
  if (timing_ == PresentTiming::AsFinished || drawAgain_ || layOutAgain_) ShowKeptFrame();
}

void SdlHost::ShowKeptFrame() {
  if (!painter_ || !kept_) return;
  if (layOutAgain_) {
    int width = 0;
    int height = 0;
    RealWindowSize(window_, width, height);
    painter_->LayOut(width, height);
    layOutAgain_ = false;
    ChooseTiming();
  }
  if (drawAgain_) painter_->Invalidate();
  const int64_t startNs = NowNs();
  if (!painter_->Paint(keptPixels_, keptPalette_, paletteChanged_, changed_)) {
    // The window's surface went away with a change the events have not told yet: the next
    // retrace lays out again and shows the frame then.
    layOutAgain_ = true;
    frames_.Shown(keptRetrace_);
    return;
  }
  const int64_t endNs = NowNs();
  if (timing_ == PresentTiming::AtSync && endNs - startNs > kPresentWaitedNs) syncs_.Align(endNs);
  paletteChanged_ = false;
  drawAgain_ = false;
  changed_.Clear();
  frames_.Shown(keptRetrace_);
  ++framesShown_;
  if (onFrameShown) onFrameShown(keptRetrace_);
}
