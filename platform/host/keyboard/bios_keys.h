#pragma once
// Keystrokes as the PC's BIOS reports them: a character code (code page 850) and the scan code of
// the key that made it. A key without a character of its own (an arrow, a function key, Del)
// comes as character 0 and its scan code: an extended key, read by the program as 0 and then the
// scan code. Every host makes these; the program and its tests read them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Keystroke {
  uint8_t character = 0;  // code page 850; 0 for an extended key
  uint8_t scanCode = 0;
  constexpr bool operator==(const Keystroke&) const = default;
};

// The character codes of the keys that have one but no letter.
namespace BiosCharacter {
inline constexpr uint8_t kExtended = 0;  // the first code of an extended key
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kCtrlEnter = 10;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kSpace = 32;
inline constexpr uint8_t kCtrlBackspace = 127;
}  // namespace BiosCharacter

// Scan codes of the PC keyboard (set 1, as the BIOS reports them), and the extended codes the
// BIOS makes of some keys with Shift, Ctrl or Alt held.
namespace ScanCode {
inline constexpr uint8_t kEscape = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
inline constexpr uint8_t kF11Key = 0x57;  // the F11 and F12 keys' own scan codes
inline constexpr uint8_t kF12Key = 0x58;
inline constexpr uint8_t kF11 = 133;  // what the BIOS reports for F11 and F12
inline constexpr uint8_t kF12 = 134;
}  // namespace ScanCode

inline constexpr Keystroke kEnterKeystroke{BiosCharacter::kEnter, ScanCode::kEnter};
inline constexpr Keystroke kEscapeKeystroke{BiosCharacter::kEscape, ScanCode::kEscape};
inline constexpr Keystroke kSpaceKeystroke{BiosCharacter::kSpace, ScanCode::kSpace};
inline constexpr Keystroke kBackspaceKeystroke{BiosCharacter::kBackspace, ScanCode::kBackspace};

constexpr Keystroke ExtendedKeystroke(uint8_t scanCode) {
  return Keystroke{BiosCharacter::kExtended, scanCode};
}

// The keystroke of a key name: Enter, Esc, Space, Backspace, Tab, Up, Left, Right, Down, Home,
// End, PgUp, PgDn, Ins, Del, F1 to F12 (and Escape, Return), matched without regard to case.
std::optional<Keystroke> NamedKeystroke(std::string_view name);

// The keystroke of an ordinary character typed on a US keyboard: its code and its key's scan code
// (0 when the character has no key of its own).
Keystroke KeystrokeOfCharacter(uint8_t character);

// What a key loop of the program waits for, told to the host as the loop begins. A PC's keyboard
// has every key at all times, so a host with a keyboard need not listen; a host without one (a
// phone's touch screen) puts buttons for these keys on its screen, and its own keyboard up for
// text. Keys typed outside a loop wait in the buffer as ever.
enum class KeysWanted : uint8_t {
  kNone,    // no key loop runs (the game over, the table filling in)
  kEnter,   // Enter goes on: the title, the ready screen, the high-score table
  kPlay,    // the play loop's keys: the cannon's directions, fire, Esc for the quit question
  kAnswer,  // one of a few characters answers: the quit question's S and N
  kText,    // a line of text ended by Enter, Backspace taking back a character: a name
};

struct KeyRequest {
  KeysWanted wanted = KeysWanted::kNone;
  // The characters that answer a kAnswer, code page 850, as the loop compares them ("sSnN").
  std::string answers;
  bool operator==(const KeyRequest&) const = default;
};
