#include "platform/host/sdl/key_table.h"

#include "platform/code_page_850.h"

namespace {

// BIOS codes of the keys with extended forms: the plain scan code, then what Shift, Ctrl and
// Alt make of it (function keys, the editing and arrow block).
struct ExtendedKey {
  SDL_Keycode key = SDLK_UNKNOWN;
  uint8_t plain = 0;
  uint8_t shift = 0;
  uint8_t ctrl = 0;
  uint8_t alt = 0;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_F1, 59, 84, 94, 104},      {SDLK_F2, 60, 85, 95, 105},
    {SDLK_F3, 61, 86, 96, 106},      {SDLK_F4, 62, 87, 97, 107},
    {SDLK_F5, 63, 88, 98, 108},      {SDLK_F6, 64, 89, 99, 109},
    {SDLK_F7, 65, 90, 100, 110},     {SDLK_F8, 66, 91, 101, 111},
    {SDLK_F9, 67, 92, 102, 112},     {SDLK_F10, 68, 93, 103, 113},
    {SDLK_F11, 133, 135, 137, 139},  {SDLK_F12, 134, 136, 138, 140},
    {SDLK_HOME, 71, 71, 119, 151},   {SDLK_UP, 72, 72, 141, 152},
    {SDLK_PAGEUP, 73, 73, 132, 153}, {SDLK_LEFT, 75, 75, 115, 155},
    {SDLK_RIGHT, 77, 77, 116, 157},  {SDLK_END, 79, 79, 117, 159},
    {SDLK_DOWN, 80, 80, 145, 160},   {SDLK_PAGEDOWN, 81, 81, 118, 161},
    {SDLK_INSERT, 82, 82, 146, 162}, {SDLK_DELETE, 83, 83, 147, 163},
};

// The keypad's editing keys when Num Lock is off.
constexpr struct {
  SDL_Keycode keypad;
  SDL_Keycode editing;
} kKeypadEditing[] = {
    {SDLK_KP_7, SDLK_HOME},        {SDLK_KP_8, SDLK_UP},       {SDLK_KP_9, SDLK_PAGEUP},
    {SDLK_KP_4, SDLK_LEFT},        {SDLK_KP_6, SDLK_RIGHT},    {SDLK_KP_1, SDLK_END},
    {SDLK_KP_2, SDLK_DOWN},        {SDLK_KP_3, SDLK_PAGEDOWN}, {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
};

KeyPress Give(uint8_t character, uint8_t scanCode) {
  return KeyPress{KeyPress::Kind::Keystroke, Keystroke{character, scanCode}};
}

}  // namespace

uint8_t PcScanCode(SDL_Scancode scancode) {
  // Letters A to Z in SDL's order, as the PC numbers them.
  static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return kLetters[scancode - SDL_SCANCODE_A];
  }
  // 1 to 9, then 0: 02h to 0Bh.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return uint8_t(0x02 + (scancode - SDL_SCANCODE_1));
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return uint8_t(0x3B + (scancode - SDL_SCANCODE_F1));
  }
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    default: return 0;
  }
}

KeyPress KeyPressFor(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool numLock = (modifiers & KMOD_NUM) != 0;
  const uint8_t scanCode = PcScanCode(scancode);

  if (ctrl && (key == SDLK_PAUSE || scancode == SDL_SCANCODE_PAUSE)) {
    return KeyPress{KeyPress::Kind::Break, {}};
  }
  if (!numLock) {
    for (const auto& pair : kKeypadEditing) {
      if (key == pair.keypad) key = pair.editing;
    }
  }
  for (const ExtendedKey& extended : kExtendedKeys) {
    if (extended.key != key) continue;
    const uint8_t code = alt     ? extended.alt
                         : ctrl  ? extended.ctrl
                         : shift ? extended.shift
                                 : extended.plain;
    return Give(0, code);
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Give(ctrl ? 10 : 13, 0x1C);
    case SDLK_ESCAPE: return Give(27, 0x01);
    case SDLK_BACKSPACE: return Give(ctrl ? 127 : 8, 0x0E);
    case SDLK_TAB: return shift ? Give(0, 0x0F) : Give(9, 0x0F);
    default: break;
  }
  if (key >= SDLK_a && key <= SDLK_z) {
    // Ctrl+letter gives the control codes 1 to 26; Alt+letter the extended scan code alone.
    if (ctrl) return Give(uint8_t(key - SDLK_a + 1), scanCode);
    if (alt) return Give(0, scanCode);
  }
  if (ctrl || alt) return KeyPress{};  // the PC gives nothing for these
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

KeyPress KeyboardTranslator::KeyDown(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers) {
  const KeyPress press = KeyPressFor(key, scancode, modifiers);
  if (press.kind == KeyPress::Kind::Keystroke || press.kind == KeyPress::Kind::Break) {
    suppressText_ = true;
    return press;
  }
  // Only a key press reported here holds back the text that follows it. A key the PC lacks (a
  // letter of another layout, a composed character) still types, without a scan code.
  textScanCode_ = PcScanCode(scancode);
  suppressText_ = false;
  return KeyPress{};
}

std::vector<Keystroke> KeyboardTranslator::Text(std::string_view utf8) {
  if (suppressText_) return {};
  return KeystrokesForText(utf8, textScanCode_);
}
