/*
 * Translates what a browser reports about keys, gamepad buttons and stick axes into the numbers
 * and controls that the rest of the platform uses. A key name is first tried against the regular
 * families, whose ids are computed from the letter or number in the name, and then against a table
 * of single names. Buttons and axis values are converted by separate functions that share nothing
 * with the key lookup. Unknown keys and buttons yield 0 or no value instead of an error.
 */
#include "platform/host/keyboard/browser_keys.h"

#include <cmath>

#include "platform/host/keyboard/pc_keyboard.h"

namespace {

struct NamedKey {
  std::string_view code;
  uint16_t hidKey;
};

// The keys of a PC keyboard and its modifiers, by the names the browser gives them. Letters,
// digits, function keys and the keypad's digits follow their usage ids in order and are worked
// out below.
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {"Enter", HidKey::kEnter},           {"Escape", HidKey::kEscape},
    {"Backspace", HidKey::kBackspace},   {"Tab", HidKey::kTab},
    {"Space", HidKey::kSpace},           {"Minus", HidKey::kMinus},
    {"Equal", HidKey::kEquals},          {"BracketLeft", HidKey::kLeftBracket},
    {"BracketRight", HidKey::kRightBracket}, {"Backslash", HidKey::kBackslash},
    {"IntlHash", 50},                    {"Semicolon", HidKey::kSemicolon},
    {"Quote", HidKey::kApostrophe},      {"Backquote", HidKey::kGrave},
    {"Comma", HidKey::kComma},           {"Period", HidKey::kPeriod},
    {"Slash", HidKey::kSlash},           {"CapsLock", 57},
    {"PrintScreen", 70},                 {"ScrollLock", 71},
    {"Pause", HidKey::kPause},           {"Insert", HidKey::kInsert},
    {"Home", HidKey::kHome},             {"PageUp", HidKey::kPageUp},
    {"Delete", HidKey::kDelete},         {"End", HidKey::kEnd},
    {"PageDown", HidKey::kPageDown},     {"ArrowRight", HidKey::kRight},
    {"ArrowLeft", HidKey::kLeft},        {"ArrowDown", HidKey::kDown},
    {"ArrowUp", HidKey::kUp},            {"NumLock", 83},
    {"NumpadDivide", HidKey::kKeypadDivide}, {"NumpadMultiply", HidKey::kKeypadMultiply},
    {"NumpadSubtract", HidKey::kKeypadMinus}, {"NumpadAdd", HidKey::kKeypadPlus},
    {"NumpadEnter", HidKey::kKeypadEnter}, {"NumpadDecimal", HidKey::kKeypadPeriod},
    {"IntlBackslash", HidKey::kNonUsBackslash}, {"ContextMenu", 101},
    {"IntlRo", 135},                     {"IntlYen", 137},
    {"ControlLeft", 224},                {"ShiftLeft", 225},
    {"AltLeft", 226},                    {"MetaLeft", 227},
    {"ControlRight", 228},               {"ShiftRight", 229},
    {"AltRight", 230},                   {"MetaRight", 231},
};
// clang-format on

// The number at the end of a name with the prefix, or -1: "F12" with "F" gives 12.
int NumberAfter(std::string_view code, std::string_view prefix) {
  // One or two characters must follow the prefix, so "F" alone and "NumpadEnter" are both turned
  // down here.
  if (code.size() <= prefix.size() || code.size() > prefix.size() + 2 ||
      code.substr(0, prefix.size()) != prefix) {
    return -1;
  }
  int number = 0;
  for (char c : code.substr(prefix.size())) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  // "F01" is no key's name.
  return code[prefix.size()] == '0' && code.size() > prefix.size() + 1 ? -1 : number;
}

}  // namespace

uint16_t HidKeyOfBrowserCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return uint16_t(HidKey::kA + (code[3] - 'A'));
  }
  // Zero is handled apart because its usage id comes after that of 9, not before that of 1. A
  // number above 9, as in "Digit12", matches nothing further down and ends as 0.
  if (const int digit = NumberAfter(code, "Digit"); digit >= 0 && digit <= 9) {
    return digit == 0 ? HidKey::k0 : uint16_t(HidKey::k1 + digit - 1);
  }
  // Names such as "NumpadAdd" give -1 here and go on to the table.
  if (const int digit = NumberAfter(code, "Numpad"); digit >= 0 && digit <= 9) {
    return digit == 0 ? HidKey::kKeypad0 : uint16_t(HidKey::kKeypad1 + digit - 1);
  }
  if (const int function = NumberAfter(code, "F"); function >= 1 && function <= 12) {
    return uint16_t(HidKey::kF1 + function - 1);
  }
  // The comparison is exact, including case.
  for (const NamedKey& key : kNamedKeys) {
    if (key.code == code) return key.hidKey;
  }
  return 0;
}

std::optional<PadControl> PadControlOfStandardButton(int button) {
  switch (button) {
    case 0: return PadControl::kA;
    case 1: return PadControl::kB;
    case 2: return PadControl::kX;
    case 3: return PadControl::kY;
    case 4: return PadControl::kLeftShoulder;
    case 5: return PadControl::kRightShoulder;
    case 8: return PadControl::kBack;
    case 9: return PadControl::kStart;
    case 12: return PadControl::kDpadUp;
    case 13: return PadControl::kDpadDown;
    case 14: return PadControl::kDpadLeft;
    case 15: return PadControl::kDpadRight;
    default: return std::nullopt;
  }
}

// The negative side has one step more than the positive, so each sign is scaled by its own limit:
// -0.5 becomes -16384, and 0.5 gives 16383.5, which rounds to 16384.
int StickAxisOfStandardValue(double value) {
  // This must come first: NaN fails both range tests below and would reach lround, whose result
  // for it is unspecified.
  if (std::isnan(value)) return 0;
  if (value <= -1) return -32768;
  if (value >= 1) return 32767;
  return int(std::lround(value * (value < 0 ? 32768 : 32767)));
}
