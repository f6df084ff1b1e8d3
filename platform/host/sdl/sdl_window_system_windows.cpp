// On Windows, SDL's renderers draw through Direct3D, whose own name tells a software one
// ("Microsoft Basic Render Driver") once it is made; nothing is to be asked of the window system
// before. SDL's idea of the window's size is the system's.

#include <cstdlib>
#include <string_view>

#include "platform/host/picture/present_path.h"
#include "platform/host/sdl/sdl_window_system.h"

namespace {

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

}  // namespace

bool WindowMayRenderOnGpu(SDL_Window*) {
  DisplayFacts facts;
  const char* driver = SDL_GetCurrentVideoDriver();
  facts.videoDriver = driver ? driver : "";
  facts.galliumDriver = Environment("GALLIUM_DRIVER");
  return AcceleratedRendererLikely(facts);
}

void RealWindowSize(SDL_Window* window, int& width, int& height) {
  SDL_GetWindowSizeInPixels(window, &width, &height);
}
