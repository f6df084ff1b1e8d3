#pragma once
// The browser's names for the keys of the keyboard (KeyboardEvent.code: "KeyA", "ArrowLeft",
// "Numpad7"), each the name of a place on the keyboard, as the USB HID usage ids that the PC
// keyboard table (pc_keyboard.h) is keyed by; and the buttons and stick of a gamepad of the
// browser's standard layout, as the controls of the gamepad mapping (player_input.h).

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/host/keyboard/player_input.h"

// The usage id of a key's code name; 0 for a name the table does not know (the media and
// browser keys, and "Unidentified").
uint16_t HidKeyOfBrowserCode(std::string_view code);

// The control of a button of the browser's standard gamepad, by its place in Gamepad.buttons: 0 to
// 3 the face buttons A (bottom), B (right), X (left), Y (top), 4 and 5 the shoulders, 8 Back, 9
// Start, 12 to 15 the d-pad's up, down, left and right. Nothing for the triggers (6, 7), the
// sticks' clicks (10, 11), the guide button (16) or any other, as on the desktop.
std::optional<PadControl> PadControlOfStandardButton(int button);

// A stick's axis as the browser gives it (-1 to 1; y grows downwards) in the mapping's range,
// -32768 to 32767; out of range or not a number, the nearest end or the middle.
int StickAxisOfStandardValue(double value);
