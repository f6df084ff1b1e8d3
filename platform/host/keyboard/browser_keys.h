#pragma once
// The browser's names for the keys of the keyboard (KeyboardEvent.code: "KeyA", "ArrowLeft",
// "Numpad7"), each the name of a place on the keyboard, as the USB HID usage ids that the PC
// keyboard table (pc_keyboard.h) is keyed by.

#include <cstdint>
#include <string_view>

// The usage id of a key's code name; 0 for a name the table does not know (the media and
// browser keys, and "Unidentified").
uint16_t HidKeyOfBrowserCode(std::string_view code);
