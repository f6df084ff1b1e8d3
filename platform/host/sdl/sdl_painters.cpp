/*
 * Shows the game's frames of palette indices in an SDL window, in one of two ways: painted by the
 * CPU into the window's surface, or uploaded as a texture that SDL's renderer scales. MakePainter
 * chooses, and falls back to the surface when the renderer cannot be had or is not wanted. LayOut
 * has to come before the first Paint and again after a change of size, since it places the picture
 * Paint fills. Both painters keep their colours from frame to frame; the surface one keeps the
 * painted pixels too, and so can repaint just what changed.
 */
#include "platform/host/sdl/sdl_painters.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/host/picture/colour.h"
#include "platform/host/sdl/sdl_window_system.h"

namespace {

// Paints on the CPU. LayOut leaves its news for Paint in two flags: coloursStale_ has the colours
// mapped again, barsNeeded_ has the whole window painted and sent.
class SurfacePainter final : public Painter {
 public:
  SurfacePainter(SDL_Window* window, ScalingMode scaling) : window_(window), scaling_(scaling) {}
  ~SurfacePainter() override {
    if (staging_) SDL_FreeSurface(staging_);
  }

  PresentPath Path() const override { return PresentPath::Software; }

  void LayOut(int width, int height) override {
    // A change of size leaves the old surface invalid; SDL makes a new one on asking.
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return;
    // A window surface of other than four bytes a pixel (a 16-bit display) is painted in a
    // 32-bit surface first and converted by SDL.
    if (surface_->format->BytesPerPixel != 4) {
      // The staging surface is kept while its size still matches, and otherwise made anew, so that
      // both surfaces share the same coordinates.
      if (!staging_ || staging_->w != surface_->w || staging_->h != surface_->h) {
        if (staging_) SDL_FreeSurface(staging_);
        staging_ =
            SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_RGB888);
      }
    } else if (staging_) {
      // With four bytes a pixel again, dropping the staging surface makes Target() give the
      // window's own.
      SDL_FreeSurface(staging_);
      staging_ = nullptr;
    }
    SDL_Surface* target = Target();
    if (!target) return;
    // Where the window system did not carry out a change of mode, SDL's surface is larger than
    // the window: only the part that is shown is laid out.
    layout_ = LayOutPicture(scaling_, std::min(width, target->w), std::min(height, target->h));
    // The colours are mapped for the target's pixel format, which may be another one now, and a
    // new surface does not hold the last frame.
    coloursStale_ = true;
    barsNeeded_ = true;
  }

  void Invalidate() override { barsNeeded_ = true; }

  // False means the frame did not reach the window. A frame with nothing changed sends nothing and
  // still returns true.
  bool Paint(std::span<const uint8_t> pixels, std::span<const uint8_t> palette, bool paletteChanged,
             const ChangedPixels& changed) override {
    SDL_Surface* target = Target();
    if (!target) return false;
    if (paletteChanged || coloursStale_) {
      for (std::size_t index = 0; index < colours_.size(); ++index) {
        const std::size_t at = index * 3;
        // A full palette has 768 bytes: index 255 starts at 765 and its last byte is 767. Indices
        // beyond a shorter palette become black instead of reading past its end.
        colours_[index] = at + 2 < palette.size()
                              ? SDL_MapRGB(target->format, ExpandDacComponent(palette[at]),
                                           ExpandDacComponent(palette[at + 1]),
                                           ExpandDacComponent(palette[at + 2]))
                              : SDL_MapRGB(target->format, 0, 0, 0);
      }
      black_ = SDL_MapRGB(target->format, 0, 0, 0);
      coloursStale_ = false;
    }
    // The surface keeps the last frame painted: after the first, only the rectangles of the
    // window that show changed game pixels are painted and sent, unless everything changed.
    const bool everything = barsNeeded_ || paletteChanged;
    // A new palette alters pixels whose index stayed the same, which the changed rectangles do not
    // tell of; the whole picture is then painted.
    pictureRects_.clear();
    if (everything) {
      pictureRects_.push_back(layout_.picture);
    } else {
      for (const PictureRect& changedRect : changed.Rectangles()) {
        const PictureRect shown = ScreenRectOf(layout_, changedRect);
        if (shown.width > 0 && shown.height > 0) pictureRects_.push_back(shown);
      }
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    auto* out = static_cast<uint32_t*>(target->pixels);
    // The pitch is in bytes and may include padding, so rows are stepped by it and not by the
    // width: 5120 bytes are 1280 pixels. Target() has four bytes a pixel in either case.
    const int pitchPixels = target->pitch / 4;
    if (barsNeeded_) PaintBars(layout_, black_, out, pitchPixels);
    PaintPictureRects(layout_, pixels, colours_, out, pitchPixels, lines_, pictureRects_);
    // Unlocked before the copies below, as SDL does not blit a locked surface.
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    rects_.clear();
    for (const PictureRect& rect : pictureRects_) {
      rects_.push_back(SDL_Rect{rect.x, rect.y, rect.width, rect.height});
    }
    if (staging_) {
      for (SDL_Rect& rect : rects_) {
        // SDL writes the clipped destination back into the rectangle it is given, so the source
        // gets a copy of its own.
        SDL_Rect from = rect;
        if (SDL_BlitSurface(staging_, &from, surface_, &rect) != 0) return false;
      }
      // The bars lie outside the picture's rectangles, so the whole staging surface is copied when
      // they were painted.
      if (barsNeeded_ && SDL_BlitSurface(staging_, nullptr, surface_, nullptr) != 0) return false;
    }
    int updated = 0;
    if (barsNeeded_) {
      updated = SDL_UpdateWindowSurface(window_);
    } else if (!rects_.empty()) {
      updated = SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    }
    if (updated != 0) {
      // The surface may have become invalid, so it is let go; LayOut asks SDL for a new one.
      surface_ = nullptr;
      return false;
    }
    // Cleared only once the window has been updated: after an earlier return the next Paint still
    // does the bars and the whole picture.
    barsNeeded_ = false;
    return true;
  }

 private:
  SDL_Surface* Target() const { return staging_ ? staging_ : surface_; }

  SDL_Window* window_;
  ScalingMode scaling_;
  SDL_Surface* surface_ = nullptr;  // the window's own; SDL owns it
  SDL_Surface* staging_ = nullptr;
  PictureLayout layout_;
  std::array<uint32_t, 256> colours_{};
  uint32_t black_ = 0;
  std::vector<uint32_t> lines_;
  std::vector<PictureRect> pictureRects_;
  std::vector<SDL_Rect> rects_;
  bool coloursStale_ = true;
  bool barsNeeded_ = true;
};

// Draws through SDL's renderer, which it owns from construction on. It uploads and draws the full
// frame each time, so it has no use for the changed rectangles.
class RendererPainter final : public Painter {
 public:
  RendererPainter(SDL_Renderer* renderer, ScalingMode scaling)
      : renderer_(renderer), scaling_(scaling) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kGameWidth, kGameHeight);
    if (texture_) {
      SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    }
    // Whether vsync can be had is found by switching it on; it is then switched off, and stays so
    // until SetVsync.
    vsyncAvailable_ = SDL_RenderSetVSync(renderer_, 1) == 0;
    SDL_RenderSetVSync(renderer_, 0);
  }
  ~RendererPainter() override {
    // The textures go first: destroying the renderer frees its textures, and they must not be
    // destroyed a second time.
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }
  bool Usable() const { return texture_ != nullptr; }

  PresentPath Path() const override { return PresentPath::Accelerated; }
  bool VsyncAvailable() const override { return vsyncAvailable_; }
  void SetVsync(bool on) override {
    if (vsyncAvailable_) SDL_RenderSetVSync(renderer_, on ? 1 : 0);
  }

  void LayOut(int width, int height) override {
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return;
    const PictureLayout layout =
        LayOutPicture(scaling_, std::min(width, outputWidth), std::min(height, outputHeight));
    picture_ = layout.picture;
    // Sharp: nearest neighbour up to the smallest whole multiple that reaches the picture's size,
    // then linear filtering down to it (picture_scaler.cpp says why that way round).
    int wantWidth = 0;
    // Zero for both means no intermediate texture: the game's texture is then scaled straight to
    // the window.
    int wantHeight = 0;
    if (scaling_ == ScalingMode::Sharp && picture_.width > 0 && picture_.height > 0 &&
        SDL_RenderTargetSupported(renderer_)) {
      // Rounded up to whole multiples: a 960x720 picture gives 320 x 3 = 960 and 200 x 4 = 800, so
      // 960x800 is filtered down to 960x720.
      wantWidth = kGameWidth * ((picture_.width + kGameWidth - 1) / kGameWidth);
      wantHeight = kGameHeight * ((picture_.height + kGameHeight - 1) / kGameHeight);
    }
    if (wantWidth == prescaledWidth_ && wantHeight == prescaledHeight_) return;
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaled_ = nullptr;
    // Zeroed before the attempt, so that when no texture can be made the next LayOut does not take
    // the size as already met and tries again.
    prescaledWidth_ = prescaledHeight_ = 0;
    if (wantWidth == 0) return;
    prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                   wantWidth, wantHeight);
    if (!prescaled_) return;  // nearest neighbour straight to the window instead
    SDL_SetTextureBlendMode(prescaled_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    prescaledWidth_ = wantWidth;
    prescaledHeight_ = wantHeight;
  }

  bool Paint(std::span<const uint8_t> pixels, std::span<const uint8_t> palette, bool paletteChanged,
             const ChangedPixels&) override {
    if (!texture_ || pixels.size() < std::size_t(kGameWidth) * kGameHeight) return false;
    // Otherwise the colours of an earlier call are used, so the first Paint must come with
    // paletteChanged set.
    if (paletteChanged) ExpandDacPalette(palette, colours_);
    void* locked = nullptr;
    int pitchBytes = 0;
    if (SDL_LockTexture(texture_, nullptr, &locked, &pitchBytes) != 0) return false;
    for (int y = 0; y < kGameHeight; ++y) {
      // Each row is found by the pitch, which may be wider than 320 pixels. Every pixel is
      // written, because a locked texture's memory need not hold the last frame.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + y * pitchBytes);
      const uint8_t* in = pixels.data() + std::size_t(y) * kGameWidth;
      for (int x = 0; x < kGameWidth; ++x) row[x] = colours_[in[x]];
    }
    SDL_UnlockTexture(texture_);
    // The window's back buffer is not kept after a present, so it is cleared each time; this also
    // makes the black bars.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Texture* shown = texture_;
    // The nearest-neighbour step goes into the intermediate texture; the target must be set back
    // to the window before the final copy. If the target cannot be set, the game's texture is
    // shown directly.
    if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      shown = prescaled_;
    }
    const SDL_Rect where{picture_.x, picture_.y, picture_.width, picture_.height};
    SDL_RenderCopy(renderer_, shown, nullptr, &where);
    SDL_RenderPresent(renderer_);
    return true;
  }

 private:
  SDL_Renderer* renderer_;
  ScalingMode scaling_;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int prescaledWidth_ = 0;
  int prescaledHeight_ = 0;
  PictureRect picture_;
  std::array<uint32_t, 256> colours_{};
  bool vsyncAvailable_ = false;
};

// The OpenGL driver's own name for what draws ("llvmpipe (LLVM 15.0.6, 256 bits)"), where the
// renderer is an OpenGL one: its context is current once it is made.
std::string OpenGlRendererName(const SDL_RendererInfo& info) {
  // Matches at the start of the name alone, so "opengles2" passes as well as "opengl"; other
  // renderers give an empty name.
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

// The renderer has to exist before it can be judged, as its names are known only then. Null means
// the caller should paint another way.
std::unique_ptr<Painter> MakeAcceleratedPainter(SDL_Window* window, RendererSetting setting,
                                                ScalingMode scaling) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) return nullptr;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  if (ChoosePresentPath(setting, info.name ? info.name : "", OpenGlRendererName(info)) !=
      PresentPath::Accelerated) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  auto painter = std::make_unique<RendererPainter>(renderer, scaling);
  // The painter owns the renderer by now, and its destructor destroys it.
  if (!painter->Usable()) return nullptr;
  return painter;
}

}  // namespace

std::unique_ptr<Painter> MakePainter(SDL_Window* window, RendererSetting setting,
                                     ScalingMode scaling) {
  // Under auto the window system is asked before any renderer is made; the software setting skips
  // the attempt altogether.
  const bool tryAccelerated = setting == RendererSetting::Accelerated ||
                              (setting == RendererSetting::Auto && WindowMayRenderOnGpu(window));
  if (tryAccelerated) {
    // Even a forced accelerated setting falls through to the surface when this gives null, so the
    // caller gets a painter in any case.
    if (auto painter = MakeAcceleratedPainter(window, setting, scaling)) return painter;
  }
  // The window's surface must be SDL's plain one: asked for without this, SDL on Linux tries an
  // OpenGL context of its own to decide, which loads the software rasterizer we avoid.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  // The painter first asks for the window's surface in LayOut, after the hint has been set.
  return std::make_unique<SurfacePainter>(window, scaling);
}
