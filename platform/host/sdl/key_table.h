#pragma once
// The PC keyboard as the BIOS would report it, from SDL's keys. A key that types a character
// is reported when its text arrives (SDL_TEXTINPUT), with the scan code of the key pressed; keys
// without a character are reported at the key press, by the table in key_table.cpp.

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <string_view>
#include <vector>

struct Keystroke {
  uint8_t character = 0;  // code page 850; 0 for an extended key
  uint8_t scanCode = 0;
  bool operator==(const Keystroke&) const = default;
};

struct KeyPress {
  enum class Kind : uint8_t {
    None,      // nothing for the program (a modifier alone, a key the PC lacks)
    FromText,  // the character comes with the key's text input
    Keystroke,
    Break,  // Ctrl+Break, or Ctrl+Pause on keyboards without Break
  };
  Kind kind = Kind::None;
  Keystroke keystroke;
};

// What a key press gives, from SDL's key code, scan code and modifier state (KMOD_ bits).
KeyPress KeyPressFor(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers);

// The PC's scan code of a key (set 1, as the BIOS reports it), 0 for a key the PC lacks.
uint8_t PcScanCode(SDL_Scancode scancode);

// Keystrokes for the UTF-8 text of a text input event, each with the scan code given.
std::vector<Keystroke> KeystrokesForText(std::string_view utf8, uint8_t scanCode);

// Pairs SDL's key presses with the text they type, so that each key reaches the program once: a
// key reported at its press (Enter, an arrow, Ctrl+letter) holds back any text that follows it,
// and a typing key gives its text with its own scan code.
class KeyboardTranslator {
 public:
  // What a key press gives at once: a keystroke, the break key, or nothing (its text follows).
  KeyPress KeyDown(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers);
  // The keystrokes of a text input event.
  std::vector<Keystroke> Text(std::string_view utf8);

 private:
  uint8_t textScanCode_ = 0;   // the scan code of the key whose text is expected
  bool suppressText_ = false;  // the key press was reported already: its text is not
};
