#pragma once
// Gamepads through SDL's game controller API, in the terms of the seam's gamepad mapping
// (platform/host/keyboard/player_input.h): SDL's buttons are the controls of the same places, its
// left stick the stick's four directions. Each gamepad plugged in gives keystrokes of its own.

#include <SDL_gamecontroller.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/host/keyboard/player_input.h"

// The control of an SDL button; nothing for the buttons the mapping has no place for (the guide
// button, the sticks' clicks, the paddles).
std::optional<PadControl> PadControlOfButton(SDL_GameControllerButton button);

class GamepadInput {
 public:
  explicit GamepadInput(GamepadMapping mapping = GamepadMapping::Default()) : mapping_(mapping) {}

  // The keystrokes a button press gives (a button's release gives none, as a key's does not).
  std::vector<Keystroke> ButtonDown(SDL_JoystickID pad, SDL_GameControllerButton button);
  // The keystrokes of an axis's motion: the left stick's directions as they are pressed.
  std::vector<Keystroke> AxisMotion(SDL_JoystickID pad, SDL_GameControllerAxis axis, int value);
  // A gamepad unplugged: its stick starts afresh when it comes back.
  void Removed(SDL_JoystickID pad) { sticks_.erase(pad); }

 private:
  GamepadMapping mapping_;
  std::map<SDL_JoystickID, StickDirections> sticks_;
};
