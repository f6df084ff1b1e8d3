#include "platform/host/keyboard/pc_keyboard.h"

#include "platform/host/keyboard/code_page_850.h"

namespace {

// BIOS codes of the keys with extended forms: the plain scan code, then what Shift, Ctrl and
// Alt make of it (function keys, the editing and arrow block).
struct ExtendedKey {
  uint16_t key = 0;
  uint8_t plain = 0;
  uint8_t shift = 0;
  uint8_t ctrl = 0;
  uint8_t alt = 0;
};

// clang-format off
constexpr ExtendedKey kExtendedKeys[] = {
    {HidKey::kF1,       59,  84,  94, 104}, {HidKey::kF1 + 1,   60,  85,  95, 105},
    {HidKey::kF1 + 2,   61,  86,  96, 106}, {HidKey::kF1 + 3,   62,  87,  97, 107},
    {HidKey::kF1 + 4,   63,  88,  98, 108}, {HidKey::kF1 + 5,   64,  89,  99, 109},
    {HidKey::kF1 + 6,   65,  90, 100, 110}, {HidKey::kF1 + 7,   66,  91, 101, 111},
    {HidKey::kF1 + 8,   67,  92, 102, 112}, {HidKey::kF10,      68,  93, 103, 113},
    {HidKey::kF11,     133, 135, 137, 139}, {HidKey::kF12,     134, 136, 138, 140},
    {HidKey::kHome,     71,  71, 119, 151}, {HidKey::kUp,       72,  72, 141, 152},
    {HidKey::kPageUp,   73,  73, 132, 153}, {HidKey::kLeft,     75,  75, 115, 155},
    {HidKey::kRight,    77,  77, 116, 157}, {HidKey::kEnd,      79,  79, 117, 159},
    {HidKey::kDown,     80,  80, 145, 160}, {HidKey::kPageDown, 81,  81, 118, 161},
    {HidKey::kInsert,   82,  82, 146, 162}, {HidKey::kDelete,   83,  83, 147, 163},
};
// clang-format on

// The keypad's editing keys when Num Lock is off.
constexpr struct {
  uint16_t keypad;
  uint16_t editing;
} kKeypadEditing[] = {
    {HidKey::kKeypad1 + 6, HidKey::kHome},  {HidKey::kKeypad1 + 7, HidKey::kUp},
    {HidKey::kKeypad9, HidKey::kPageUp},    {HidKey::kKeypad1 + 3, HidKey::kLeft},
    {HidKey::kKeypad1 + 5, HidKey::kRight}, {HidKey::kKeypad1, HidKey::kEnd},
    {HidKey::kKeypad1 + 1, HidKey::kDown},  {HidKey::kKeypad1 + 2, HidKey::kPageDown},
    {HidKey::kKeypad0, HidKey::kInsert},    {HidKey::kKeypadPeriod, HidKey::kDelete},
};

KeyPress Give(uint8_t character, uint8_t scanCode) {
  return KeyPress{KeyPress::Kind::Keystroke, Keystroke{character, scanCode}};
}

}  // namespace

uint8_t PcScanCode(uint16_t hidKey) {
  // Letters A to Z in the usage ids' order, as the PC numbers them.
  static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (hidKey >= HidKey::kA && hidKey <= HidKey::kZ) return kLetters[hidKey - HidKey::kA];
  // 1 to 9, then 0: 02h to 0Bh.
  if (hidKey >= HidKey::k1 && hidKey <= HidKey::k0) return uint8_t(0x02 + (hidKey - HidKey::k1));
  if (hidKey >= HidKey::kF1 && hidKey <= HidKey::kF10) {
    return uint8_t(ScanCode::kF1 + (hidKey - HidKey::kF1));
  }
  switch (hidKey) {
    case HidKey::kEscape: return ScanCode::kEscape;
    case HidKey::kMinus: return 0x0C;
    case HidKey::kEquals: return 0x0D;
    case HidKey::kBackspace: return ScanCode::kBackspace;
    case HidKey::kTab: return ScanCode::kTab;
    case HidKey::kLeftBracket: return 0x1A;
    case HidKey::kRightBracket: return 0x1B;
    case HidKey::kEnter: return ScanCode::kEnter;
    case HidKey::kKeypadEnter: return ScanCode::kEnter;
    case HidKey::kSemicolon: return 0x27;
    case HidKey::kApostrophe: return 0x28;
    case HidKey::kGrave: return 0x29;
    case HidKey::kBackslash: return 0x2B;
    case HidKey::kComma: return 0x33;
    case HidKey::kPeriod: return 0x34;
    case HidKey::kSlash: return 0x35;
    case HidKey::kKeypadDivide: return 0x35;
    case HidKey::kKeypadMultiply: return 0x37;
    case HidKey::kSpace: return ScanCode::kSpace;
    case HidKey::kKeypad1 + 6: return 0x47;
    case HidKey::kKeypad1 + 7: return 0x48;
    case HidKey::kKeypad9: return 0x49;
    case HidKey::kKeypadMinus: return 0x4A;
    case HidKey::kKeypad1 + 3: return 0x4B;
    case HidKey::kKeypad1 + 4: return 0x4C;
    case HidKey::kKeypad1 + 5: return 0x4D;
    case HidKey::kKeypadPlus: return 0x4E;
    case HidKey::kKeypad1: return 0x4F;
    case HidKey::kKeypad1 + 1: return 0x50;
    case HidKey::kKeypad1 + 2: return 0x51;
    case HidKey::kKeypad0: return 0x52;
    case HidKey::kKeypadPeriod: return 0x53;
    case HidKey::kNonUsBackslash: return 0x56;
    case HidKey::kF11: return ScanCode::kF11Key;
    case HidKey::kF12: return ScanCode::kF12Key;
    default: return 0;
  }
}

KeyPress KeyPressFor(uint16_t hidKey, char layoutLetter, KeyModifiers modifiers) {
  const uint8_t scanCode = PcScanCode(hidKey);

  if (modifiers.ctrl && hidKey == HidKey::kPause) return KeyPress{KeyPress::Kind::Break, {}};
  if (!modifiers.numLock) {
    for (const auto& pair : kKeypadEditing) {
      if (hidKey == pair.keypad) hidKey = pair.editing;
    }
  }
  for (const ExtendedKey& extended : kExtendedKeys) {
    if (extended.key != hidKey) continue;
    const uint8_t code = modifiers.alt     ? extended.alt
                         : modifiers.ctrl  ? extended.ctrl
                         : modifiers.shift ? extended.shift
                                           : extended.plain;
    return Give(BiosCharacter::kExtended, code);
  }
  switch (hidKey) {
    case HidKey::kEnter:
    case HidKey::kKeypadEnter:
      return Give(modifiers.ctrl ? BiosCharacter::kCtrlEnter : BiosCharacter::kEnter,
                  ScanCode::kEnter);
    case HidKey::kEscape: return Give(BiosCharacter::kEscape, ScanCode::kEscape);
    case HidKey::kBackspace:
      return Give(modifiers.ctrl ? BiosCharacter::kCtrlBackspace : BiosCharacter::kBackspace,
                  ScanCode::kBackspace);
    case HidKey::kTab:
      return modifiers.shift ? Give(BiosCharacter::kExtended, ScanCode::kTab)
                             : Give(BiosCharacter::kTab, ScanCode::kTab);
    default: break;
  }
  if (layoutLetter >= 'a' && layoutLetter <= 'z') {
    // Ctrl+letter gives the control codes 1 to 26; Alt+letter the extended scan code alone.
    if (modifiers.ctrl) return Give(uint8_t(layoutLetter - 'a' + 1), scanCode);
    if (modifiers.alt) return Give(BiosCharacter::kExtended, scanCode);
  }
  if (modifiers.ctrl || modifiers.alt) return KeyPress{};  // the PC gives nothing for these
  // A key of the PC's that types comes with its text; modifiers and keys the PC lacks give
  // nothing at the press (their text, if any, still comes, without a scan code).
  if (scanCode != 0) return KeyPress{KeyPress::Kind::FromText, {}};
  return KeyPress{};
}

std::vector<Keystroke> KeystrokesForText(std::string_view utf8, uint8_t scanCode) {
  std::vector<Keystroke> keystrokes;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const uint8_t character = Utf8CharToCp850(utf8, at);
    // A character 0 would read as an extended key; the keyboard cannot type it.
    if (character != 0) keystrokes.push_back(Keystroke{character, scanCode});
  }
  return keystrokes;
}

KeyPress KeyboardTranslator::KeyDown(uint16_t hidKey, char layoutLetter, KeyModifiers modifiers) {
  const KeyPress press = KeyPressFor(hidKey, layoutLetter, modifiers);
  if (press.kind == KeyPress::Kind::Keystroke || press.kind == KeyPress::Kind::Break) {
    suppressText_ = true;
    return press;
  }
  // Only a key press reported here holds back the text that follows it. A key the PC lacks (a
  // letter of another layout, a composed character) still types, without a scan code.
  textScanCode_ = PcScanCode(hidKey);
  suppressText_ = false;
  return KeyPress{};
}

std::vector<Keystroke> KeyboardTranslator::Text(std::string_view utf8) {
  if (suppressText_) return {};
  return KeystrokesForText(utf8, textScanCode_);
}
