/*
 * Turns gamepad input into keystrokes in two steps: a button or left stick motion becomes a
 * control, then the mapping gives that control's keystroke, if it has one. The mapping is shared
 * by the gamepads, while stick state is kept per gamepad id.
 */
#include "platform/host/sdl/sdl_gamepad.h"

std::optional<PadControl> PadControlOfButton(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadControl::kA;
    case SDL_CONTROLLER_BUTTON_B: return PadControl::kB;
    case SDL_CONTROLLER_BUTTON_X: return PadControl::kX;
    case SDL_CONTROLLER_BUTTON_Y: return PadControl::kY;
    case SDL_CONTROLLER_BUTTON_BACK: return PadControl::kBack;
    case SDL_CONTROLLER_BUTTON_START: return PadControl::kStart;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadControl::kLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadControl::kRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadControl::kDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadControl::kDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadControl::kDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadControl::kDpadRight;
    default: return std::nullopt;
  }
}

std::vector<Keystroke> GamepadInput::ButtonDown(SDL_JoystickID, SDL_GameControllerButton button) {
  const std::optional<PadControl> control = PadControlOfButton(button);
  if (!control) return {};
  const std::optional<Keystroke>& keystroke = mapping_.For(*control);
  // A control without a keystroke in the mapping gives an empty list, just as a button without a
  // control does.
  if (!keystroke) return {};
  return {*keystroke};
}

std::vector<Keystroke> GamepadInput::AxisMotion(SDL_JoystickID pad, SDL_GameControllerAxis axis,
                                                int value) {
  // Right stick and trigger motions stop here, before the lookup below could create stick state
  // for them.
  if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return {};
  std::vector<Keystroke> keystrokes;
  // A pad's first motion creates its entry; later motions on both axes update that same state. The
  // flag is true for the vertical axis.
  for (PadControl control : sticks_[pad].Move(axis == SDL_CONTROLLER_AXIS_LEFTY, value)) {
    if (const std::optional<Keystroke>& keystroke = mapping_.For(control)) {
      keystrokes.push_back(*keystroke);
    }
  }
  return keystrokes;
}
