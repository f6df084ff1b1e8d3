/*
 * Turns a key's name or a typed character into the character and scan code pair that the BIOS
 * would report. The two lookups are independent: names are searched in one table, characters in
 * the rows of a US layout, where the position in a row gives the scan code. Both read only
 * constant tables and keep no state, so they can be called in any order.
 */
#include "platform/host/keyboard/bios_keys.h"

#include <array>
#include <iterator>

#include "platform/host/letter_case.h"

namespace {

struct NamedKey {
  std::string_view name;
  Keystroke keystroke;
};

// Keys without a character of their own, as the BIOS gives them: Enter, Esc, Space, Backspace and
// Tab with their codes, the rest as extended keys.
constexpr std::array<NamedKey, 29> kNamedKeys = {{
    {"Enter", kEnterKeystroke},
    {"Esc", kEscapeKeystroke},
    {"Space", kSpaceKeystroke},
    {"Backspace", kBackspaceKeystroke},
    {"Tab", {BiosCharacter::kTab, ScanCode::kTab}},
    {"Up", ExtendedKeystroke(ScanCode::kUp)},
    {"Left", ExtendedKeystroke(ScanCode::kLeft)},
    {"Right", ExtendedKeystroke(ScanCode::kRight)},
    {"Down", ExtendedKeystroke(ScanCode::kDown)},
    {"Home", ExtendedKeystroke(ScanCode::kHome)},
    {"End", ExtendedKeystroke(ScanCode::kEnd)},
    {"PgUp", ExtendedKeystroke(ScanCode::kPageUp)},
    {"PgDn", ExtendedKeystroke(ScanCode::kPageDown)},
    {"Ins", ExtendedKeystroke(ScanCode::kInsert)},
    {"Del", ExtendedKeystroke(ScanCode::kDelete)},
    {"F1", ExtendedKeystroke(59)},
    {"F2", ExtendedKeystroke(60)},
    {"F3", ExtendedKeystroke(61)},
    {"F4", ExtendedKeystroke(62)},
    {"F5", ExtendedKeystroke(63)},
    {"F6", ExtendedKeystroke(64)},
    {"F7", ExtendedKeystroke(65)},
    {"F8", ExtendedKeystroke(66)},
    {"F9", ExtendedKeystroke(67)},
    {"F10", ExtendedKeystroke(68)},
    {"F11", ExtendedKeystroke(ScanCode::kF11)},
    {"F12", ExtendedKeystroke(ScanCode::kF12)},
    {"Escape", kEscapeKeystroke},
    {"Return", kEnterKeystroke},
}};

// Scan codes of the US layout, by the character of the key unshifted and shifted.
constexpr std::string_view kKeyRows[] = {
    "1234567890-=",  // scan codes 2 to 13
    "qwertyuiop[]",  // 16 to 27
    "asdfghjkl;'`",  // 30 to 41
    "\\zxcvbnm,./",  // 43 to 53
};
// Row by row and column by column the same keys as kKeyRows, so a character and its shifted
// partner get one scan code.
constexpr std::string_view kShiftedRows[] = {
    "!@#$%^&*()_+",
    "QWERTYUIOP{}",
    "ASDFGHJKL:\"~",
    "|ZXCVBNM<>?",
};
// One entry per key row, in the same order. The rows cannot be joined into one run, because codes
// between them belong to other keys, such as 14 (Backspace), 15 (Tab) and 28 (Enter).
constexpr uint8_t kRowFirstScan[] = {2, 16, 30, 43};

}  // namespace

std::optional<Keystroke> NamedKeystroke(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (SameIgnoringCase(name, key.name)) return key.keystroke;
  }
  return std::nullopt;
}

// Space is tested first because no row holds it. For 'F' the match is column 3 of the third
// shifted row, giving scan code 30 + 3 = 33, the same as for 'f'.
Keystroke KeystrokeOfCharacter(uint8_t character) {
  if (character == BiosCharacter::kSpace) return kSpaceKeystroke;
  for (std::size_t row = 0; row < std::size(kKeyRows); ++row) {
    for (std::string_view keys : {kKeyRows[row], kShiftedRows[row]}) {
      const std::size_t column = keys.find(char(character));
      if (column != std::string_view::npos) {
        return Keystroke{character, uint8_t(kRowFirstScan[row] + column)};
      }
    }
  }
  // Control codes and characters above 127 end here, keeping their code with scan code 0.
  return Keystroke{character, 0};
}
