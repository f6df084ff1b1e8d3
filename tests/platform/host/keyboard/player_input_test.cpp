// The keys the host takes for itself, the key names of the settings, remapped keys and the
// gamepad's mapping, as tables.

#include "platform/host/keyboard/player_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The initialiser order matters: Shift is the first flag, Ctrl the second and Alt the third, so
// swapping fields in the struct would silently change what the tables below test.
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kAlt{false, false, true, false};
constexpr KeyModifiers kShift{true, false, false, false};
constexpr KeyModifiers kCtrl{false, true, false, false};

// Enter and keypad Enter act as a hotkey with Alt but stay the game's own when bare, and Ctrl does
// not stand in for Alt. F11 and F12 need no modifier. HID numbers F1 to F12 consecutively, so kF1
// + 8 is F9, kF1 + 7 is F8 and kF1 + 6 is F7.
TEST(Hotkeys, AreFunctionKeysTheGameIgnoresAndAltEnter) {
  const struct {
    uint16_t hidKey;
    KeyModifiers modifiers;
    Hotkey hotkey;
  } cases[] = {
      {HidKey::kEnter, kAlt, Hotkey::kFullscreen},
      {HidKey::kKeypadEnter, kAlt, Hotkey::kFullscreen},
      {HidKey::kEnter, kNone, Hotkey::kNone},
      {HidKey::kEnter, kCtrl, Hotkey::kNone},
      {HidKey::kF11, kNone, Hotkey::kFullscreen},
      {HidKey::kF12, kNone, Hotkey::kScreenshot},
      {HidKey::kF12, kShift, Hotkey::kScreenshot},
      {HidKey::kF1 + 8, kNone, Hotkey::kVolumeDown},
      {HidKey::kF10, kNone, Hotkey::kVolumeUp},
      {HidKey::kF1 + 7, kAlt, Hotkey::kMute},
      {HidKey::kF1, kNone, Hotkey::kNone},
      {HidKey::kF1 + 6, kAlt, Hotkey::kNone},  // Alt+F7 is "n" to the quit question
      {HidKey::kA, kAlt, Hotkey::kNone},
      {HidKey::kEscape, kNone, Hotkey::kNone},
      {HidKey::kSpace, kNone, Hotkey::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HotkeyFor(c.hidKey, c.modifiers), c.hotkey) << NameOfHidKey(c.hidKey);
  }
}

// Walks the ids 1 to 255 and leaves out 0, which is what HidKeyOfName returns for an unknown name.
// Two ids sharing one name would fail here, since the name can read back as only one of them.
TEST(KeyNames, EveryNamedKeyReadsBackAndNamesAreTakenInAnyCase) {
  int named = 0;
  for (uint16_t hidKey = 1; hidKey < 256; ++hidKey) {
    const std::string name = NameOfHidKey(hidKey);
    // An id without a name of its own gets a text beginning with "key ", so these are skipped and
    // not counted. The sum after the loop comes to 90 named keys; naming another key means raising
    // it.
    if (name.rfind("key ", 0) == 0) continue;
    ++named;
    EXPECT_EQ(HidKeyOfName(name), hidKey) << name;
  }
  // Letters, digits, function keys, the typing keys with word names, the editing block and
  // arrows, the keypad.
  EXPECT_EQ(named, 26 + 10 + 12 + 16 + 10 + 16);
  EXPECT_EQ(HidKeyOfName("a"), HidKey::kA);
  EXPECT_EQ(HidKeyOfName("esc"), HidKey::kEscape);
  EXPECT_EQ(HidKeyOfName("Escape"), HidKey::kEscape);
  EXPECT_EQ(HidKeyOfName("f10"), HidKey::kF10);
  EXPECT_EQ(HidKeyOfName("kp0"), HidKey::kKeypad0);
  // The keypad digits 1 to 9 have consecutive ids, so 1 + 6 is the 7. The 0 comes after the 9 in
  // HID order, which is why it has its own constant.
  EXPECT_EQ(HidKeyOfName("KP7"), HidKey::kKeypad1 + 6);
  // The whole text has to match: a leading zero (F01), a number past F12, a bare prefix (KP) and a
  // trailing space are all refused.
  for (const char* unknown : {"", "F13", "F0", "F01", "KP", "KPA", "AB", "Foo", "Left "}) {
    EXPECT_EQ(HidKeyOfName(unknown), 0) << "'" << unknown << "'";
  }
}

// A keystroke is a character code and a scan code; keys without a character, such as Left or F1,
// have character 0. Key names are taken in any case, but a single letter keeps its own: "S" gives
// 'S' and "n" gives 'n'. The two UTF-8 bytes of ç become the one code 135 of the PC's character
// set, with scan code 0. In a number pair each half must be present and fit a byte, so "1/" and
// "256/0" give nothing.
TEST(KeyNames, KeystrokesAreBiosNamesCharactersOrPairs) {
  const struct {
    const char* name;
    std::optional<Keystroke> keystroke;
  } cases[] = {
      {"Left", Keystroke{0, 75}},   {"enter", Keystroke{13, 28}},
      {"Space", Keystroke{32, 57}}, {"F1", Keystroke{0, 59}},
      {"S", Keystroke{'S', 31}},    {"n", Keystroke{'n', 49}},
      {"7", Keystroke{'7', 8}},     {"0/72", Keystroke{0, 72}},
      {"13/28", Keystroke{13, 28}}, {"\xC3\xA7", Keystroke{135, 0}},  // ç
      {"Foo", std::nullopt},        {"256/0", std::nullopt},
      {"1/", std::nullopt},         {"", std::nullopt},
      {"ab", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(KeystrokeOfName(c.name), c.keystroke) << c.name;
}

// The left side names a physical key, the right side the keystroke it yields; commas and runs of
// spaces both separate entries. Letter ids are consecutive from kA, so + 3 is D, + 22 W, + 18 S, +
// 9 J and + 16 Q. Remaps do not chain: Q yields 'S' although the S key itself is remapped to Down.
TEST(KeyRemap, MapsPhysicalKeysToTheKeystrokesTheGameReceives) {
  const KeyRemapParse parse = ParseKeyRemap("A=Left, d=Right  W=Up s=down J=Space Q=S");
  ASSERT_EQ(parse.error, "");
  EXPECT_EQ(parse.remap.For(HidKey::kA), (Keystroke{0, 75}));
  EXPECT_EQ(parse.remap.For(HidKey::kA + 3), (Keystroke{0, 77}));
  EXPECT_EQ(parse.remap.For(HidKey::kA + 22), (Keystroke{0, 72}));
  EXPECT_EQ(parse.remap.For(HidKey::kA + 18), (Keystroke{0, 80}));
  EXPECT_EQ(parse.remap.For(HidKey::kA + 9), (Keystroke{32, 57}));
  EXPECT_EQ(parse.remap.For(HidKey::kA + 16), (Keystroke{'S', 31}));
  EXPECT_FALSE(parse.remap.For(HidKey::kA + 1).has_value());
  EXPECT_TRUE(ParseKeyRemap("").remap.keys.empty());
  // Separators with nothing between them are no entry, and so no error either.
  EXPECT_EQ(ParseKeyRemap(" , ").error, "");
}

// The table holds just the beginning of each message, so the tail of a long one, such as the list
// of key names, can change without breaking the test.
TEST(KeyRemap, AnUnknownNameOrAHostKeySaysWhatIsWrong) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"A", "'A' is not KEY=KEYSTROKE (for example A=Left D=Right)"},
      {"=Left", "'=Left' is not KEY=KEYSTROKE"},
      {"A=", "'A=' is not KEY=KEYSTROKE"},
      {"Foo=Left", "unknown key name 'Foo': the keys are A to Z, 0 to 9, F1 to F12, Enter"},
      {"F12=Space", "F12 is a key of the host's own (fullscreen, screenshot, volume, mute)"},
      {"F9=Space", "F9 is a key of the host's own"},
      {"A=Lfet", "'Lfet' (for A) is not a keystroke: give a key name (Enter, Esc,"},
      {"A=Left B=Up a=Right", "the key A is remapped twice"},
  };
  for (const auto& c : cases) {
    const KeyRemapParse parse = ParseKeyRemap(c.text);
    EXPECT_EQ(parse.error.rfind(c.error, 0), 0u) << c.text << ": " << parse.error;
    // An error discards the entire remap, including good entries read before it: in "A=Left B=Up
    // a=Right" neither A nor B stays mapped.
    EXPECT_TRUE(parse.remap.keys.empty()) << c.text;
  }
}

// A and B both fire with Space, and the stick gives the same arrows as the D-pad. The shoulders
// send nothing until the settings give them a keystroke.
TEST(GamepadMapping, TheDefaultIsTheArrowsFireEnterEscAndTheQuitAnswers) {
  const GamepadMapping mapping = GamepadMapping::Default();
  const struct {
    PadControl control;
    std::optional<Keystroke> keystroke;
  } cases[] = {
      {PadControl::kA, Keystroke{32, 57}},        {PadControl::kB, Keystroke{32, 57}},
      {PadControl::kX, Keystroke{'S', 31}},       {PadControl::kY, Keystroke{'N', 49}},
      {PadControl::kStart, Keystroke{13, 28}},    {PadControl::kBack, Keystroke{27, 1}},
      {PadControl::kDpadUp, Keystroke{0, 72}},    {PadControl::kDpadDown, Keystroke{0, 80}},
      {PadControl::kDpadLeft, Keystroke{0, 75}},  {PadControl::kDpadRight, Keystroke{0, 77}},
      {PadControl::kStickUp, Keystroke{0, 72}},   {PadControl::kStickDown, Keystroke{0, 80}},
      {PadControl::kStickLeft, Keystroke{0, 75}}, {PadControl::kStickRight, Keystroke{0, 77}},
      {PadControl::kLeftShoulder, std::nullopt},  {PadControl::kRightShoulder, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapping.For(c.control), c.keystroke) << NameOfPadControl(c.control);
  }
}

TEST(GamepadMapping, TheSettingsChangeItControlByControl) {
  // Unlike a key remap, which starts out empty, this text is laid over the default mapping. "none"
  // takes a control's keystroke away, and controls not mentioned keep theirs, as A does below.
  const GamepadMappingParse parse = ParseGamepadMapping("b=none LeftShoulder=G rightshoulder=Esc");
  ASSERT_EQ(parse.error, "");
  EXPECT_FALSE(parse.mapping.For(PadControl::kB).has_value());
  EXPECT_EQ(parse.mapping.For(PadControl::kLeftShoulder), (Keystroke{'G', 34}));
  EXPECT_EQ(parse.mapping.For(PadControl::kRightShoulder), (Keystroke{27, 1}));
  EXPECT_EQ(parse.mapping.For(PadControl::kA), (Keystroke{32, 57})) << "the rest as before";

  const struct {
    const char* text;
    const char* error;
  } errors[] = {
      {"Z=Space", "unknown gamepad control 'Z': the controls are A, B, X, Y, Back, Start,"},
      {"A", "'A' is not CONTROL=KEYSTROKE"},
      {"A=Fire", "'Fire' (for A) is not a keystroke: give none or a key name"},
      {"A=Space a=Enter", "the control A is given twice"},
  };
  for (const auto& c : errors) {
    const GamepadMappingParse bad = ParseGamepadMapping(c.text);
    // Matches the start of the message, as for the key remap.
    EXPECT_EQ(bad.error.rfind(c.error, 0), 0u) << c.text << ": " << bad.error;
  }
}

// Move returns only new presses; a release or a direction still held gives an empty list. With a
// full scale of 32768, half is 16384 and a quarter 8192. The gap between them keeps a stick
// trembling near one threshold from pressing repeatedly: after 20000, a dip to 12000 is no
// release, so the next 20000 is no new press, while 5000 releases and 17000 then presses again.
TEST(StickDirections, PressPastHalfWayAndReleaseWithinAQuarter) {
  StickDirections stick;
  // The steps share one stick and each builds on the state left by those before, so they cannot be
  // reordered or dropped singly. Each axis keeps its own state, and negative values mean left and
  // up.
  const struct {
    bool yAxis;
    int value;
    std::vector<PadControl> pressed;
  } steps[] = {
      {false, 10000, {}},                         // not yet half way
      {false, 20000, {PadControl::kStickRight}},  // right
      {false, 30000, {}},                         // still right: once only
      {false, 12000, {}},                         // not yet back within a quarter
      {false, 20000, {}},                         // so still the same press
      {false, 5000, {}},                          // released
      {false, 17000, {PadControl::kStickRight}},  // pressed again
      {false, -32768, {PadControl::kStickLeft}},  // straight across to the left
      {true, -20000, {PadControl::kStickUp}},     // the other axis on its own
      {true, 32767, {PadControl::kStickDown}},
      {false, -9000, {}},
      {false, 0, {}},
  };
  int step = 0;
  for (const auto& s : steps) {
    // The same values recur in the table, so a failure is told apart by its step number, counted
    // from 0.
    EXPECT_EQ(stick.Move(s.yAxis, s.value), s.pressed) << "step " << step;
    ++step;
  }
}

}  // namespace
