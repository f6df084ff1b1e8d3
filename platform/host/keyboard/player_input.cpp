/*
 * Reads the settings texts for key remaps and gamepad controls into lookup tables, picks out the
 * keys a host keeps for itself, and turns stick movement into direction presses. Both parsers take
 * the same path: Pairs cuts the text up, the left side of each pair is matched to a key or
 * control, and KeystrokeOfName reads the right side. The first bad pair ends the parse with a
 * message and an empty remap or the default mapping, so no half-read table comes out. Only
 * StickDirections keeps state between calls, so each stick needs its own object and its movements
 * in order.
 */
#include "platform/host/keyboard/player_input.h"

#include <cctype>
#include <charconv>

#include "platform/host/keyboard/code_page_850.h"
#include "platform/host/letter_case.h"

namespace {

// Several names may share a usage id. NameOfHidKey takes the first match, so the name to show in
// messages stands first: usage id 41 reads back as "Esc", not "Escape".
struct NamedHidKey {
  std::string_view name;
  uint16_t hidKey;
};

// The keys with names of words; letters, digits, function keys and the keypad's digits are
// worked out from their runs of usage ids.
constexpr NamedHidKey kNamedHidKeys[] = {
    {"Enter", HidKey::kEnter},
    {"Esc", HidKey::kEscape},
    {"Escape", HidKey::kEscape},
    {"Backspace", HidKey::kBackspace},
    {"Tab", HidKey::kTab},
    {"Space", HidKey::kSpace},
    {"Minus", HidKey::kMinus},
    {"Equals", HidKey::kEquals},
    {"LeftBracket", HidKey::kLeftBracket},
    {"RightBracket", HidKey::kRightBracket},
    {"Backslash", HidKey::kBackslash},
    {"Semicolon", HidKey::kSemicolon},
    {"Apostrophe", HidKey::kApostrophe},
    {"Grave", HidKey::kGrave},
    {"Comma", HidKey::kComma},
    {"Period", HidKey::kPeriod},
    {"Slash", HidKey::kSlash},
    {"Ins", HidKey::kInsert},
    {"Insert", HidKey::kInsert},
    {"Home", HidKey::kHome},
    {"PgUp", HidKey::kPageUp},
    {"Del", HidKey::kDelete},
    {"Delete", HidKey::kDelete},
    {"End", HidKey::kEnd},
    {"PgDn", HidKey::kPageDown},
    {"Right", HidKey::kRight},
    {"Left", HidKey::kLeft},
    {"Down", HidKey::kDown},
    {"Up", HidKey::kUp},
    {"KPDivide", HidKey::kKeypadDivide},
    {"KPMultiply", HidKey::kKeypadMultiply},
    {"KPMinus", HidKey::kKeypadMinus},
    {"KPPlus", HidKey::kKeypadPlus},
    {"KPEnter", HidKey::kKeypadEnter},
    {"KPPeriod", HidKey::kKeypadPeriod},
};

// Written out by hand, apart from the table above: a key added there must be added here too for
// players to learn of it. The longer spellings Escape, Insert and Delete are accepted but not
// listed.
constexpr std::string_view kKeyNamesForMessages =
    "A to Z, 0 to 9, F1 to F12, Enter, Esc, Space, Backspace, Tab, Up, Down, Left, Right, Home, "
    "End, PgUp, PgDn, Ins, Del, Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, "
    "Apostrophe, Grave, Comma, Period, Slash, KP0 to KP9, KPEnter, KPPlus, KPMinus, KPMultiply, "
    "KPDivide, KPPeriod";

constexpr std::string_view kKeystrokesForMessages =
    "a key name (Enter, Esc, Space, Backspace, Tab, Up, Down, Left, Right, Home, End, PgUp, "
    "PgDn, Ins, Del, F1 to F12), one character (S, n, 7), or a code/scan pair (0/72)";

// The number that is all of `text`, at most `maximum`.
std::optional<int> Number(std::string_view text, int maximum) {
  // from_chars skips no blanks and stops at the first character that is not a digit, so the end
  // check refuses "12x". A number too large for int comes back as an error, and a minus sign is
  // read, hence the test below zero.
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
      value > maximum) {
    return std::nullopt;
  }
  return value;
}

// "KEY=VALUE" pairs apart by blanks or commas.
struct Pair {
  // The three are views into the text given to Pairs and hold only as long as that text does.
  // `whole` is kept for error messages.
  std::string_view key;
  std::string_view value;
  std::string_view whole;
};
// Runs of separators count as one, so "A=Left, D=Right" gives two pairs and a blank text gives
// none. Blanks around the equals sign split a pair: "A = Left" becomes "A", "=" and "Left", and
// the parsers refuse the first of them.
std::vector<Pair> Pairs(std::string_view text) {
  std::vector<Pair> pairs;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == ',' || text[at] == '\t') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '\t') ++end;
    const std::string_view whole = text.substr(at, end - at);
    // Splitting at the first equals sign lets that character be a value itself: "A==" is key "A"
    // with value "=". A comma cannot be written so, since it separates pairs; its code/scan pair
    // "44/51" can.
    const std::size_t equals = whole.find('=');
    pairs.push_back(equals == std::string_view::npos
                        ? Pair{whole, {}, whole}
                        : Pair{whole.substr(0, equals), whole.substr(equals + 1), whole});
    at = end;
  }
  return pairs;
}

// Indexed by PadControl, so the order must be that of the enum.
constexpr std::string_view kPadControlNames[kPadControls] = {
    "A",
    "B",
    "X",
    "Y",
    "Back",
    "Start",
    "LeftShoulder",
    "RightShoulder",
    "DpadUp",
    "DpadDown",
    "DpadLeft",
    "DpadRight",
    "StickUp",
    "StickDown",
    "StickLeft",
    "StickRight",
};

// Past half way presses a stick direction; back within a quarter releases it.
constexpr int kStickPress = 16384;
constexpr int kStickRelease = 8192;

}  // namespace

// Only Enter looks at the modifiers. ParseKeyRemap relies on this when it asks with none held:
// Enter may be remapped, F8 to F12 may not.
Hotkey HotkeyFor(uint16_t hidKey, KeyModifiers modifiers) {
  switch (hidKey) {
    case HidKey::kEnter:
    case HidKey::kKeypadEnter: return modifiers.alt ? Hotkey::kFullscreen : Hotkey::kNone;
    case HidKey::kF11: return Hotkey::kFullscreen;
    case HidKey::kF12: return Hotkey::kScreenshot;
    case HidKey::kF1 + 8: return Hotkey::kVolumeDown;  // F9
    case HidKey::kF10: return Hotkey::kVolumeUp;
    case HidKey::kF1 + 7: return Hotkey::kMute;  // F8
    default: return Hotkey::kNone;
  }
}

uint16_t HidKeyOfName(std::string_view name) {
  // The casts to uint8_t matter: isalpha and toupper are undefined for negative values, which a
  // byte of a UTF-8 character can be where char is signed.
  if (name.size() == 1 && std::isalpha(uint8_t(name[0]))) {
    return uint16_t(HidKey::kA + (std::toupper(uint8_t(name[0])) - 'A'));
  }
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    // The usage ids run 1 to 9 and then 0, so "7" is 30 + 6 = 36 while "0" needs its own case, 39.
    // The keypad's digits below follow the same order.
    return name[0] == '0' ? HidKey::k0 : uint16_t(HidKey::k1 + (name[0] - '1'));
  }
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    // "f10" gives 58 + 10 - 1 = 67. The test for a leading zero refuses spellings such as "F01",
    // which Number alone would read as 1.
    if (const std::optional<int> number = Number(name.substr(1), 12);
        number && *number >= 1 && name[1] != '0') {
      return uint16_t(HidKey::kF1 + *number - 1);
    }
  }
  if (name.size() == 3 && SameIgnoringCase(name.substr(0, 2), "KP") && name[2] >= '0' &&
      name[2] <= '9') {
    return name[2] == '0' ? HidKey::kKeypad0 : uint16_t(HidKey::kKeypad1 + (name[2] - '1'));
  }
  for (const NamedHidKey& key : kNamedHidKeys) {
    if (SameIgnoringCase(name, key.name)) return key.hidKey;
  }
  return 0;
}

std::string NameOfHidKey(uint16_t hidKey) {
  if (hidKey >= HidKey::kA && hidKey <= HidKey::kZ) {
    return std::string(1, char('A' + (hidKey - HidKey::kA)));
  }
  if (hidKey >= HidKey::k1 && hidKey <= HidKey::k0) {
    return hidKey == HidKey::k0 ? "0" : std::string(1, char('1' + (hidKey - HidKey::k1)));
  }
  if (hidKey >= HidKey::kF1 && hidKey <= HidKey::kF12) {
    return "F" + std::to_string(hidKey - HidKey::kF1 + 1);
  }
  if (hidKey >= HidKey::kKeypad1 && hidKey <= HidKey::kKeypad0) {
    return hidKey == HidKey::kKeypad0 ? "KP0"
                                      : "KP" + std::to_string(hidKey - HidKey::kKeypad1 + 1);
  }
  for (const NamedHidKey& key : kNamedHidKeys) {
    if (key.hidKey == hidKey) return std::string(key.name);
  }
  // Keys that HidKeyOfName has no name for, such as Pause, come out as "key 72"; this form is for
  // display and does not read back.
  return "key " + std::to_string(hidKey);
}

// The order of the attempts matters: key names first, then a code/scan pair, then a single
// character. So "7" is the character 7, not a code.
std::optional<Keystroke> KeystrokeOfName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (const std::optional<Keystroke> named = NamedKeystroke(name)) return named;
  // The size test keeps a lone "/" out of the pair branch, so that it is read as a character. Any
  // longer text with a slash must be a valid pair or is refused.
  if (const std::size_t slash = name.find('/');
      slash != std::string_view::npos && name.size() > 1) {
    const std::optional<int> character = Number(name.substr(0, slash), 255);
    const std::optional<int> scanCode = Number(name.substr(slash + 1), 255);
    if (!character || !scanCode) return std::nullopt;
    return Keystroke{uint8_t(*character), uint8_t(*scanCode)};
  }
  std::size_t at = 0;
  const uint8_t character = Utf8CharToCp850(name, at);
  // The decoder gives '?' for malformed text and for characters outside the code page, so '?'
  // counts only when the name is literally "?". Stopping short of the end means more than one
  // character. "é" is two bytes but one character, and passes as code 130.
  if (at != name.size() || character == 0 || (character == '?' && name != "?")) {
    return std::nullopt;
  }
  return KeystrokeOfCharacter(character);
}

std::optional<Keystroke> KeyRemap::For(uint16_t hidKey) const {
  const auto found = keys.find(hidKey);
  if (found == keys.end()) return std::nullopt;
  return found->second;
}

KeyRemapParse ParseKeyRemap(std::string_view text) {
  KeyRemapParse parse;
  // Drops the pairs read so far, so a caller that ignores the error still gets an empty remap.
  auto fail = [&](std::string message) {
    parse.remap = {};
    parse.error = std::move(message);
    return parse;
  };
  for (const Pair& pair : Pairs(text)) {
    if (pair.value.empty() || pair.key.empty()) {
      return fail("'" + std::string(pair.whole) +
                  "' is not KEY=KEYSTROKE (for example A=Left D=Right)");
    }
    const uint16_t hidKey = HidKeyOfName(pair.key);
    if (hidKey == 0) {
      return fail("unknown key name '" + std::string(pair.key) + "': the keys are " +
                  std::string(kKeyNamesForMessages));
    }
    if (HotkeyFor(hidKey, {}) != Hotkey::kNone) {
      return fail(NameOfHidKey(hidKey) + " is a key of the host's own (fullscreen, screenshot, " +
                  "volume, mute) and cannot be remapped");
    }
    const std::optional<Keystroke> keystroke = KeystrokeOfName(pair.value);
    if (!keystroke) {
      return fail("'" + std::string(pair.value) + "' (for " + NameOfHidKey(hidKey) +
                  ") is not a keystroke: give " + std::string(kKeystrokesForMessages));
    }
    // emplace leaves an existing entry alone and reports false. Comparing usage ids rather than
    // names also catches "Esc=A Escape=B".
    if (!parse.remap.keys.emplace(hidKey, *keystroke).second) {
      return fail("the key " + NameOfHidKey(hidKey) + " is remapped twice");
    }
  }
  return parse;
}

std::string_view NameOfPadControl(PadControl control) {
  return kPadControlNames[std::size_t(control)];
}

// The shoulders are not set and so stay empty: they give nothing until the settings name them.
GamepadMapping GamepadMapping::Default() {
  GamepadMapping mapping;
  auto set = [&](PadControl control, Keystroke keystroke) {
    mapping.keystrokes[std::size_t(control)] = keystroke;
  };
  set(PadControl::kA, kSpaceKeystroke);
  set(PadControl::kB, kSpaceKeystroke);
  set(PadControl::kX, KeystrokeOfCharacter('S'));
  set(PadControl::kY, KeystrokeOfCharacter('N'));
  set(PadControl::kBack, kEscapeKeystroke);
  set(PadControl::kStart, kEnterKeystroke);
  set(PadControl::kDpadUp, ExtendedKeystroke(ScanCode::kUp));
  set(PadControl::kDpadDown, ExtendedKeystroke(ScanCode::kDown));
  set(PadControl::kDpadLeft, ExtendedKeystroke(ScanCode::kLeft));
  set(PadControl::kDpadRight, ExtendedKeystroke(ScanCode::kRight));
  set(PadControl::kStickUp, ExtendedKeystroke(ScanCode::kUp));
  set(PadControl::kStickDown, ExtendedKeystroke(ScanCode::kDown));
  set(PadControl::kStickLeft, ExtendedKeystroke(ScanCode::kLeft));
  set(PadControl::kStickRight, ExtendedKeystroke(ScanCode::kRight));
  return mapping;
}

GamepadMappingParse ParseGamepadMapping(std::string_view text) {
  // Starting from the defaults means the text need only name what changes: "Y=none" leaves the
  // other fifteen controls as they were.
  GamepadMappingParse parse{GamepadMapping::Default(), {}};
  auto fail = [&](std::string message) {
    parse.mapping = GamepadMapping::Default();
    parse.error = std::move(message);
    return parse;
  };
  std::string names;
  for (std::string_view name : kPadControlNames) {
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  // Needed to find duplicates, because most entries already hold a default and a filled one does
  // not show that the text set it.
  std::array<bool, kPadControls> given{};
  for (const Pair& pair : Pairs(text)) {
    if (pair.value.empty() || pair.key.empty()) {
      return fail("'" + std::string(pair.whole) +
                  "' is not CONTROL=KEYSTROKE (for example A=Space Y=none)");
    }
    // kPadControls, one past the last index, stands for "not found".
    std::size_t control = kPadControls;
    for (std::size_t i = 0; i < kPadControls; ++i) {
      if (SameIgnoringCase(pair.key, kPadControlNames[i])) control = i;
    }
    if (control == kPadControls) {
      return fail("unknown gamepad control '" + std::string(pair.key) + "': the controls are " +
                  names);
    }
    if (given[control]) {
      return fail("the control " + std::string(kPadControlNames[control]) + " is given twice");
    }
    given[control] = true;
    if (SameIgnoringCase(pair.value, "none")) {
      // An empty entry means the control gives nothing, unlike a control left out of the text,
      // which keeps its default.
      parse.mapping.keystrokes[control] = std::nullopt;
      continue;
    }
    const std::optional<Keystroke> keystroke = KeystrokeOfName(pair.value);
    if (!keystroke) {
      return fail("'" + std::string(pair.value) + "' (for " +
                  std::string(kPadControlNames[control]) + ") is not a keystroke: give none or " +
                  std::string(kKeystrokesForMessages));
    }
    parse.mapping.keystrokes[control] = *keystroke;
  }
  return parse;
}

// Reports presses only; a release just changes the state. Along x, 20000 presses right, 10000
// keeps it held without reporting it again, 8000 releases it, and the next 20000 presses anew.
std::vector<PadControl> StickDirections::Move(bool yAxis, int value) {
  // Each axis has its own state, so a diagonal push can hold two directions at once.
  int& pressed = yAxis ? pressedY_ : pressedX_;
  const PadControl negative = yAxis ? PadControl::kStickUp : PadControl::kStickLeft;
  const PadControl positive = yAxis ? PadControl::kStickDown : PadControl::kStickRight;
  std::vector<PadControl> newlyPressed;
  // Releasing comes before the press test so that a jump from 20000 to -20000 in one call lets go
  // of right and presses left. The other way round, left would wait for another movement.
  if (pressed > 0 && value < kStickRelease) pressed = 0;
  if (pressed < 0 && value > -kStickRelease) pressed = 0;
  if (pressed == 0 && value > kStickPress) {
    pressed = 1;
    newlyPressed.push_back(positive);
  } else if (pressed == 0 && value < -kStickPress) {
    pressed = -1;
    newlyPressed.push_back(negative);
  }
  return newlyPressed;
}
