#pragma once
// The two ways the SDL host brings a frame to its window (present_path.h says which is taken):
//
//   software     the host's own pass (picture_scaler.h) paints the palette and the scaling
//                straight into the window's surface, which SDL hands to the window system as it
//                is (a shared-memory put on X11); after the first frame, only the rectangles
//                that show changed game pixels are painted and sent
//   accelerated  SDL's renderer: display memory through the palette into a 320x200 streaming
//                texture, scaled by the GPU; the sharp mode goes through a texture of a whole
//                multiple of 320x200 scaled with nearest neighbour, then linearly to the window

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>

#include "platform/host/picture/changed_pixels.h"
#include "platform/host/picture/picture_scaler.h"
#include "platform/host/picture/present_path.h"

class Painter {
 public:
  virtual ~Painter() = default;
  virtual PresentPath Path() const = 0;
  // Lays the picture out again for a window of this real size in pixels.
  virtual void LayOut(int width, int height) = 0;
  // Paints the frame and hands it to the window. `paletteChanged` when the DAC differs from the
  // last frame painted; `changed` marks the game pixels that differ from it (a painter whose
  // window keeps the last frame paints only the rectangles that cover them). False when the
  // window could not take it (lay out again and retry).
  virtual bool Paint(std::span<const uint8_t> pixels, std::span<const uint8_t> palette,
                     bool paletteChanged, const ChangedPixels& changed) = 0;
  // The window lost what it showed (it was exposed): the next Paint paints all of it.
  virtual void Invalidate() {}
  // Whether the window system waits for the monitor's vertical sync at each present.
  virtual bool VsyncAvailable() const { return false; }
  virtual void SetVsync(bool) {}
};

// The painter that `setting` asks for: an accelerated one is kept in the auto setting only when
// its renderer draws on a GPU. Never nullptr while the window exists.
std::unique_ptr<Painter> MakePainter(SDL_Window* window, RendererSetting setting,
                                     ScalingMode scaling);
