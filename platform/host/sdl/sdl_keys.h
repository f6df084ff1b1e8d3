#pragma once
// SDL's keys in the terms of the PC keyboard table (platform/host/keyboard/pc_keyboard.h): SDL's
// scan codes are the USB HID usage ids the table is keyed by, its key codes give the layout's
// letter.

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

#include "platform/host/keyboard/pc_keyboard.h"

inline uint16_t HidKeyOf(SDL_Scancode scancode) { return uint16_t(scancode); }

inline char LayoutLetterOf(SDL_Keycode key) {
  return key >= SDLK_a && key <= SDLK_z ? char(key) : 0;
}

inline KeyModifiers ModifiersOf(uint16_t sdlModifiers) {
  return KeyModifiers{(sdlModifiers & KMOD_SHIFT) != 0, (sdlModifiers & KMOD_CTRL) != 0,
                      (sdlModifiers & KMOD_ALT) != 0, (sdlModifiers & KMOD_NUM) != 0};
}
