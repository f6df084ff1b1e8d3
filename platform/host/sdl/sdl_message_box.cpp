#include "platform/host/sdl/sdl_message_box.h"

#include <SDL.h>

bool ShowErrorMessageBox(const std::string& title, const std::string& text) {
  // SDL opens what the box needs by itself, before or after the host's own use of SDL.
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}
