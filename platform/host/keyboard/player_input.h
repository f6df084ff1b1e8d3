#pragma once
// What the player's keys and gamepads do besides typing: the keys a host takes for itself
// (fullscreen, screenshot, volume), keys remapped to other keystrokes, and a gamepad's buttons
// and stick as the keystrokes the game reads. Keys are named by their place on the keyboard (USB
// HID usage ids, as in pc_keyboard.h), so that the tables serve the SDL host and the web host
// alike. None of the host's keys is one the game reads: they are function keys the game ignores
// and Alt+Enter, so the name entry, which takes every character key, loses none.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/keyboard/bios_keys.h"
#include "platform/host/keyboard/pc_keyboard.h"

enum class Hotkey : uint8_t {
  kNone,
  kFullscreen,  // Alt+Enter or F11: the window or the whole screen
  kScreenshot,  // F12
  kVolumeDown,  // F9: 10 % softer
  kVolumeUp,    // F10: 10 % louder
  kMute,        // F8: sound off or on again
};

// The host's key of a key press, with any modifiers (Ctrl+Alt+F8 and the like are the desktop's
// and never arrive).
Hotkey HotkeyFor(uint16_t hidKey, KeyModifiers modifiers);

// The keys' names, as a player writes them in the settings: A to Z, 0 to 9, F1 to F12, Enter,
// Esc, Space, Backspace, Tab, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Minus,
// Equals, LeftBracket, RightBracket, Backslash, Semicolon, Apostrophe, Grave, Comma, Period,
// Slash, and the keypad's KP0 to KP9, KPEnter, KPPlus, KPMinus, KPMultiply, KPDivide, KPPeriod;
// in any case. 0 for a name that is none of these.
uint16_t HidKeyOfName(std::string_view name);
std::string NameOfHidKey(uint16_t hidKey);

// A keystroke as the settings write it: a key name of the BIOS (Enter, Esc, Space, Left, F1, ...,
// in any case), one character as it is ("S", "n", "7"), or a character/scan code pair of decimal
// numbers ("0/72"). Empty when it is none of these.
std::optional<Keystroke> KeystrokeOfName(std::string_view name);

// Physical keys that give other keystrokes than their own: "A=Left D=Right W=Up" (pairs apart by
// blanks or commas). A remapped key gives its keystroke with any Shift, and nothing with Ctrl or
// Alt; a remapped letter no longer types itself, in the name entry either.
struct KeyRemap {
  std::map<uint16_t, Keystroke> keys;
  std::optional<Keystroke> For(uint16_t hidKey) const;
};
struct KeyRemapParse {
  KeyRemap remap;
  std::string error;  // what is wrong with the text; empty when it was read
};
KeyRemapParse ParseKeyRemap(std::string_view text);

// A gamepad of the game-controller layout (the SDL and browser "standard" gamepads alike): its
// face buttons by their places (A bottom, B right, X left, Y top), Back, Start, the shoulders and
// the d-pad, and the left stick's four directions.
enum class PadControl : uint8_t {
  kA,
  kB,
  kX,
  kY,
  kBack,
  kStart,
  kLeftShoulder,
  kRightShoulder,
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight,
  kStickUp,
  kStickDown,
  kStickLeft,
  kStickRight,
};
inline constexpr std::size_t kPadControls = 16;
std::string_view NameOfPadControl(PadControl control);

// What each control gives: the d-pad and the stick are the arrow keys (left and right move the
// cannon, up and down stop it), A and B fire, Start is Enter, Back is Esc, X and Y answer the quit
// question as S and N. "A=Space Y=none LeftShoulder=G" changes it control by control.
struct GamepadMapping {
  std::array<std::optional<Keystroke>, kPadControls> keystrokes;
  static GamepadMapping Default();
  const std::optional<Keystroke>& For(PadControl control) const {
    return keystrokes[std::size_t(control)];
  }
};
struct GamepadMappingParse {
  GamepadMapping mapping;
  std::string error;
};
GamepadMappingParse ParseGamepadMapping(std::string_view text);

// The left stick as four buttons: a direction is pressed when the stick is pushed past half way
// along its axis and released when it comes back within a quarter, so that a stick resting near
// the middle never chatters.
class StickDirections {
 public:
  // The stick's axis moved (-32768 to 32767; y grows downwards): the directions newly pressed.
  std::vector<PadControl> Move(bool yAxis, int value);

 private:
  int pressedX_ = 0;  // -1 left, 1 right, 0 none
  int pressedY_ = 0;  // -1 up, 1 down
};
