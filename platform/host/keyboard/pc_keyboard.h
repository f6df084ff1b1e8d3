#pragma once
// The PC keyboard as the BIOS would report it, from the keys of a modern keyboard. Keys are named
// by their place on the keyboard as USB HID usage ids: the numbers SDL's scan codes are, and the
// ones the browser's KeyboardEvent.code names stand for. A key that types a character is reported
// when its text arrives, with the scan code of the key pressed; keys without a character are
// reported at the key press. Both the SDL and the web host translate through this one table.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host/keyboard/bios_keys.h"

// USB HID usage ids (keyboard page) of the keys the table treats apart.
namespace HidKey {
inline constexpr uint16_t kA = 4;  // A to Z are 4 to 29
inline constexpr uint16_t kZ = 29;
inline constexpr uint16_t k1 = 30;  // 1 to 9, then 0: 30 to 39
inline constexpr uint16_t k0 = 39;
inline constexpr uint16_t kEnter = 40;
inline constexpr uint16_t kEscape = 41;
inline constexpr uint16_t kBackspace = 42;
inline constexpr uint16_t kTab = 43;
inline constexpr uint16_t kSpace = 44;
inline constexpr uint16_t kMinus = 45;
inline constexpr uint16_t kEquals = 46;
inline constexpr uint16_t kLeftBracket = 47;
inline constexpr uint16_t kRightBracket = 48;
inline constexpr uint16_t kBackslash = 49;
inline constexpr uint16_t kSemicolon = 51;
inline constexpr uint16_t kApostrophe = 52;
inline constexpr uint16_t kGrave = 53;
inline constexpr uint16_t kComma = 54;
inline constexpr uint16_t kPeriod = 55;
inline constexpr uint16_t kSlash = 56;
inline constexpr uint16_t kF1 = 58;  // F1 to F12 are 58 to 69
inline constexpr uint16_t kF10 = 67;
inline constexpr uint16_t kF11 = 68;
inline constexpr uint16_t kF12 = 69;
inline constexpr uint16_t kPause = 72;
inline constexpr uint16_t kInsert = 73;
inline constexpr uint16_t kHome = 74;
inline constexpr uint16_t kPageUp = 75;
inline constexpr uint16_t kDelete = 76;
inline constexpr uint16_t kEnd = 77;
inline constexpr uint16_t kPageDown = 78;
inline constexpr uint16_t kRight = 79;
inline constexpr uint16_t kLeft = 80;
inline constexpr uint16_t kDown = 81;
inline constexpr uint16_t kUp = 82;
inline constexpr uint16_t kKeypadDivide = 84;
inline constexpr uint16_t kKeypadMultiply = 85;
inline constexpr uint16_t kKeypadMinus = 86;
inline constexpr uint16_t kKeypadPlus = 87;
inline constexpr uint16_t kKeypadEnter = 88;
inline constexpr uint16_t kKeypad1 = 89;  // keypad 1 to 9, then 0: 89 to 98
inline constexpr uint16_t kKeypad9 = 97;
inline constexpr uint16_t kKeypad0 = 98;
inline constexpr uint16_t kKeypadPeriod = 99;
inline constexpr uint16_t kNonUsBackslash = 100;
}  // namespace HidKey

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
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

// The PC's scan code of a key (set 1, as the BIOS reports it), 0 for a key the PC lacks.
uint8_t PcScanCode(uint16_t hidKey);

// What a key press gives. `layoutLetter` is the letter 'a' to 'z' that the key types on the
// player's layout, or 0: Ctrl and Alt with a letter follow the layout, as the player reads the
// key cap; everything else follows the key's place.
KeyPress KeyPressFor(uint16_t hidKey, char layoutLetter, KeyModifiers modifiers);

// Keystrokes for a UTF-8 text as typed, each with the scan code given.
std::vector<Keystroke> KeystrokesForText(std::string_view utf8, uint8_t scanCode);

// Pairs key presses with the text they type, so that each key reaches the program once: a key
// reported at its press (Enter, an arrow, Ctrl+letter) holds back any text that follows it, and a
// typing key gives its text with its own scan code.
class KeyboardTranslator {
 public:
  // What a key press gives at once: a keystroke, the break key, or nothing (its text follows).
  KeyPress KeyDown(uint16_t hidKey, char layoutLetter, KeyModifiers modifiers);
  // The keystrokes of a text input event.
  std::vector<Keystroke> Text(std::string_view utf8);
  // A key press the host took for itself or gave another keystroke: its text is held back too.
  void KeyTaken() { suppressText_ = true; }

 private:
  uint8_t textScanCode_ = 0;   // the scan code of the key whose text is expected
  bool suppressText_ = false;  // the key press was reported already: its text is not
};
