// The SDL host's pure parts: the DAC colour expansion, the letterbox, the PC keyboard table
// through SDL's names for the keys, and the audio mixer with SDL's converter.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/keyboard/pc_keyboard.h"
#include "platform/host/picture/colour.h"
#include "platform/host/picture/letterbox.h"
#include "platform/host/sdl/audio_mixer.h"
#include "platform/host/sdl/sdl_gamepad.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/host/sdl/sdl_keys.h"

namespace {

// The table as the SDL host asks it, from SDL's key code, scan code and modifier bits.
KeyPress KeyPressFor(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers) {
  return ::KeyPressFor(HidKeyOf(scancode), LayoutLetterOf(key), ModifiersOf(modifiers));
}

uint8_t PcScanCode(SDL_Scancode scancode) { return ::PcScanCode(HidKeyOf(scancode)); }

// A translator that takes SDL's names, as the host feeds it.
class SdlKeyboard {
 public:
  KeyPress KeyDown(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers) {
    return translator_.KeyDown(HidKeyOf(scancode), LayoutLetterOf(key), ModifiersOf(modifiers));
  }
  std::vector<Keystroke> Text(std::string_view utf8) { return translator_.Text(utf8); }

 private:
  KeyboardTranslator translator_;
};

TEST(DacColour, SixBitComponentsSpanTheWholeEightBitRange) {
  const struct {
    uint8_t sixBits;
    uint8_t eightBits;
  } cases[] = {{0, 0},    {1, 4},    {16, 65},  {21, 85},    {32, 130},
               {42, 170}, {62, 251}, {63, 255}, {0xFF, 255}, {0x40, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ExpandDacComponent(c.sixBits), c.eightBits) << int(c.sixBits);
}

TEST(DacColour, ThePaletteBecomesXrgbPerEntry) {
  std::vector<uint8_t> dac(768, 0);
  dac[5 * 3 + 0] = 63;
  dac[5 * 3 + 1] = 21;
  dac[5 * 3 + 2] = 1;
  std::array<uint32_t, 256> xrgb{};
  ExpandDacPalette(dac, xrgb);
  EXPECT_EQ(xrgb[5], 0xFFFF5504u);
  EXPECT_EQ(xrgb[4], 0xFF000000u);
  // A short palette colours the missing entries black rather than reading past it.
  ExpandDacPalette(std::span<const uint8_t>(dac.data(), 18), xrgb);
  EXPECT_EQ(xrgb[5], 0xFFFF5504u);
  EXPECT_EQ(xrgb[6], 0xFF000000u);
}

TEST(Letterbox, ThePictureKeeps4To3AndIsCentredBetweenBlackBars) {
  const struct {
    int width;
    int height;
    PictureRect picture;
  } cases[] = {
      {960, 720, {0, 0, 960, 720}},    // the default window: no bars
      {900, 450, {150, 0, 600, 450}},  // wide: bars left and right
      {640, 800, {0, 160, 640, 480}},  // tall: bars above and below
      {1920, 1080, {240, 0, 1440, 1080}}, {1, 1, {0, 0, 1, 0}}, {0, 600, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitPicture(c.width, c.height), c.picture) << c.width << "x" << c.height;
  }
}

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  SDL_Scancode scancode;
  uint16_t modifiers;
  KeyPress::Kind kind;
  uint8_t character;
  uint8_t scanCode;
};

constexpr uint16_t kNone = KMOD_NONE;
constexpr uint16_t kShift = KMOD_LSHIFT;
constexpr uint16_t kCtrl = KMOD_LCTRL;
constexpr uint16_t kAlt = KMOD_LALT;
constexpr uint16_t kNum = KMOD_NUM;
constexpr auto kText = KeyPress::Kind::FromText;
constexpr auto kKey = KeyPress::Kind::Keystroke;
constexpr auto kBreak = KeyPress::Kind::Break;
constexpr auto kNothing = KeyPress::Kind::None;

const KeyCase kKeyCases[] = {
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, kNone, kKey, 13, 0x1C},
    {"KeypadEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, kNum, kKey, 13, 0x1C},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, kNone, kKey, 27, 0x01},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, kNone, kKey, 8, 0x0E},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, kNone, kKey, 9, 0x0F},
    {"ShiftTab", SDLK_TAB, SDL_SCANCODE_TAB, kShift, kKey, 0, 15},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, kNone, kKey, 0, 72},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, kNone, kKey, 0, 75},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, kNone, kKey, 0, 77},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, kNone, kKey, 0, 80},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, kNone, kKey, 0, 71},
    {"End", SDLK_END, SDL_SCANCODE_END, kNone, kKey, 0, 79},
    {"PageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, kNone, kKey, 0, 73},
    {"PageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, kNone, kKey, 0, 81},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, kNone, kKey, 0, 82},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, kNone, kKey, 0, 83},
    {"CtrlLeft", SDLK_LEFT, SDL_SCANCODE_LEFT, kCtrl, kKey, 0, 115},
    {"CtrlRight", SDLK_RIGHT, SDL_SCANCODE_RIGHT, kCtrl, kKey, 0, 116},
    {"AltUp", SDLK_UP, SDL_SCANCODE_UP, kAlt, kKey, 0, 152},
    {"ShiftLeftIsLeft", SDLK_LEFT, SDL_SCANCODE_LEFT, kShift, kKey, 0, 75},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, kNone, kKey, 0, 59},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, kNone, kKey, 0, 68},
    {"ShiftF1", SDLK_F1, SDL_SCANCODE_F1, kShift, kKey, 0, 84},
    {"CtrlF1", SDLK_F1, SDL_SCANCODE_F1, kCtrl, kKey, 0, 94},
    {"AltF7", SDLK_F7, SDL_SCANCODE_F7, kAlt, kKey, 0, 110},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, kNone, kKey, 0, 133},
    {"AltF12", SDLK_F12, SDL_SCANCODE_F12, kAlt, kKey, 0, 140},
    {"KeypadWithoutNumLockIsAnArrow", SDLK_KP_4, SDL_SCANCODE_KP_4, kNone, kKey, 0, 75},
    {"KeypadWithNumLockTypes", SDLK_KP_4, SDL_SCANCODE_KP_4, kNum, kText, 0, 0},
    {"CtrlA", SDLK_a, SDL_SCANCODE_A, kCtrl, kKey, 1, 0x1E},
    {"CtrlZ", SDLK_z, SDL_SCANCODE_Z, kCtrl, kKey, 26, 0x2C},
    {"AltX", SDLK_x, SDL_SCANCODE_X, kAlt, kKey, 0, 0x2D},
    {"CtrlBreak", SDLK_PAUSE, SDL_SCANCODE_PAUSE, kCtrl, kBreak, 0, 0},
    {"PauseAloneIsNothing", SDLK_PAUSE, SDL_SCANCODE_PAUSE, kNone, kNothing, 0, 0},
    {"LetterTypes", SDLK_q, SDL_SCANCODE_Q, kNone, kText, 0, 0},
    {"ShiftedLetterTypes", SDLK_q, SDL_SCANCODE_Q, kShift, kText, 0, 0},
    {"SpaceTypes", SDLK_SPACE, SDL_SCANCODE_SPACE, kNone, kText, 0, 0},
    {"ShiftAloneIsNothing", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, kShift, kNothing, 0, 0},
    {"CtrlDigitIsNothing", SDLK_1, SDL_SCANCODE_1, kCtrl, kNothing, 0, 0},
};

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesTheBiosKeystroke) {
  const KeyCase& c = GetParam();
  const KeyPress press = KeyPressFor(c.key, c.scancode, c.modifiers);
  EXPECT_EQ(press.kind, c.kind);
  if (c.kind == KeyPress::Kind::Keystroke) {
    EXPECT_EQ(press.keystroke, (Keystroke{c.character, c.scanCode}));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(KeyTable, TypedTextBecomesCodePage850WithTheKeysScanCode) {
  EXPECT_EQ(KeystrokesForText("a", PcScanCode(SDL_SCANCODE_A)),
            (std::vector<Keystroke>{{'a', 0x1E}}));
  EXPECT_EQ(KeystrokesForText("\xC3\xA9", 0x03), (std::vector<Keystroke>{{0x82, 0x03}}));     // é
  EXPECT_EQ(KeystrokesForText("\xC3\xA3", 0x28), (std::vector<Keystroke>{{0xC6, 0x28}}));     // ã
  EXPECT_EQ(KeystrokesForText("\xE2\x82\xAC", 0x12), (std::vector<Keystroke>{{'?', 0x12}}));  // €
  // Ó is E0h with the scan code of its key, O here: a character, never an extended key.
  EXPECT_EQ(KeystrokesForText("\xC3\x93", 0x18), (std::vector<Keystroke>{{0xE0, 0x18}}));
  EXPECT_EQ(KeystrokesForText("ab", 0x30), (std::vector<Keystroke>{{'a', 0x30}, {'b', 0x30}}));
  EXPECT_TRUE(KeystrokesForText("", 0).empty());
}

TEST(KeyboardTranslator, EachKeyArrivesOnceWhetherFromItsPressOrItsText) {
  SdlKeyboard keyboard;
  // A typing key: nothing at the press, its text with its scan code.
  EXPECT_EQ(keyboard.KeyDown(SDLK_a, SDL_SCANCODE_A, KMOD_NONE).kind, KeyPress::Kind::None);
  EXPECT_EQ(keyboard.Text("a"), (std::vector<Keystroke>{{'a', 0x1E}}));
  // A key reported at its press holds back the text that some systems send with it.
  EXPECT_EQ(keyboard.KeyDown(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL).keystroke, (Keystroke{1, 0x1E}));
  EXPECT_TRUE(keyboard.Text("a").empty());
  EXPECT_EQ(keyboard.KeyDown(SDLK_x, SDL_SCANCODE_X, KMOD_LALT).keystroke, (Keystroke{0, 0x2D}));
  EXPECT_TRUE(keyboard.Text("x").empty());
  // After a reported key, a key the PC lacks still types, without a scan code.
  keyboard.KeyDown(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL);
  EXPECT_EQ(keyboard.KeyDown(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, KMOD_NONE).kind,
            KeyPress::Kind::None);
  EXPECT_EQ(keyboard.Text("\xC3\xA9"), (std::vector<Keystroke>{{0x82, 0}}));
  // A composed character (a dead key, then a letter) comes as one text after the letter.
  keyboard.KeyDown(SDLK_UNKNOWN, SDL_SCANCODE_APOSTROPHE, KMOD_NONE);
  keyboard.KeyDown(SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
  EXPECT_EQ(keyboard.Text("\xC3\xA1"), (std::vector<Keystroke>{{0xA0, 0x1E}}));  // á
  // Modifiers alone give nothing and let the next key's text through.
  EXPECT_EQ(keyboard.KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE).keystroke,
            (Keystroke{13, 0x1C}));
  keyboard.KeyDown(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  keyboard.KeyDown(SDLK_b, SDL_SCANCODE_B, KMOD_LSHIFT);
  EXPECT_EQ(keyboard.Text("B"), (std::vector<Keystroke>{{'B', 0x30}}));
  EXPECT_EQ(keyboard.KeyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL).kind,
            KeyPress::Kind::Break);
}

TEST(KeyTable, ScanCodesAreThePcsSetOne) {
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_Q), 0x10);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_M), 0x32);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_1), 0x02);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_0), 0x0B);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_SPACE), 0x39);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_F12), 0x58);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_APPLICATION), 0);
}

// The mixer driven as the audio device would drive it: one call per 512-frame buffer.
constexpr uint32_t kDeviceRateHz = 48000;
constexpr std::size_t kBufferFrames = 512;

std::vector<int16_t> NextBuffer(AudioMixer& mixer) {
  std::vector<int16_t> buffer(kBufferFrames, 12345);
  mixer.Mix(buffer);
  return buffer;
}

TEST(AudioMixer, IsSilentUntilASampleStarts) {
  AudioMixer mixer(kDeviceRateHz);
  const auto buffer = NextBuffer(mixer);
  for (int16_t frame : buffer) ASSERT_EQ(frame, 0);
}

TEST(AudioMixer, AStartedSampleLeavesWithTheVeryNextBuffer) {
  AudioMixer mixer(kDeviceRateHz);
  NextBuffer(mixer);
  // Full-scale positive 8-bit samples (255 is +127 around the middle 128).
  ASSERT_TRUE(mixer.StartSample(std::vector<uint8_t>(2748, 255), 11111));
  const auto buffer = NextBuffer(mixer);
  // The first frame that leaves already carries the sample: the delay from the start to the
  // speaker is at most the one buffer that was playing when it started, 512 / 48000 s = 10.7 ms.
  std::size_t firstLoud = buffer.size();
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] > 8000) {
      firstLoud = i;
      break;
    }
  }
  EXPECT_LT(firstLoud, 16u);
}

TEST(AudioMixer, ConvertsAllOfASampleToTheDeviceRate) {
  // The game's samples at the rates the card plays them, and one short of a conversion piece.
  const struct {
    std::size_t bytes;
    uint32_t rateHz;
  } cases[] = {{10000, 6024}, {8810, 6024}, {2748, 11111}, {7942, 8000}, {100, 8000}};
  for (const auto& c : cases) {
    AudioMixer mixer(kDeviceRateHz);
    ASSERT_TRUE(mixer.StartSample(std::vector<uint8_t>(c.bytes, 255), c.rateHz));
    const double expectedFrames = double(c.bytes) * kDeviceRateHz / c.rateHz;
    std::size_t loudFrames = 0;
    const auto calls = std::size_t(expectedFrames / kBufferFrames) + 4;
    for (std::size_t call = 0; call < calls; ++call) {
      for (int16_t frame : NextBuffer(mixer)) loudFrames += frame > 8000 ? 1 : 0;
    }
    EXPECT_NEAR(double(loudFrames), expectedFrames, expectedFrames * 0.01 + 8)
        << c.bytes << " bytes at " << c.rateHz << " Hz";
  }
}

TEST(AudioMixer, ANewSampleReplacesTheOneThatPlays) {
  AudioMixer mixer(kDeviceRateHz);
  ASSERT_TRUE(mixer.StartSample(std::vector<uint8_t>(48000, 255), 48000));
  NextBuffer(mixer);
  ASSERT_TRUE(mixer.StartSample(std::vector<uint8_t>(48000, 0), 48000));
  const auto buffer = NextBuffer(mixer);
  EXPECT_LT(buffer[100], -8000) << "the second sample, negative, plays at once";
}

TEST(AudioMixer, TheSpeakerToneIsASquareWaveOfItsFrequency) {
  AudioMixer mixer(kDeviceRateHz);
  mixer.SetSpeakerTone(1000.0);  // 48 frames a period
  std::vector<int16_t> frames;
  for (int call = 0; call < 4; ++call) {
    const auto buffer = NextBuffer(mixer);
    frames.insert(frames.end(), buffer.begin(), buffer.end());
  }
  int risingEdges = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    ASSERT_NE(frames[i], 0);
    if (frames[i - 1] < 0 && frames[i] > 0) ++risingEdges;
  }
  EXPECT_NEAR(risingEdges, 2048 / 48, 1);
  mixer.SetSpeakerTone(0);
  const auto silent = NextBuffer(mixer);
  for (int16_t frame : silent) ASSERT_EQ(frame, 0);
}

TEST(AudioMixer, TheMasterVolumeAndMuteScaleSamplesAndSpeakerAlike) {
  // A sample at the device's own rate keeps its frames: 255 is 127/128 of full scale, 32511 in
  // 16 bits; the speaker's square wave swings 3000 either way. Both together clip at 32767 before
  // the level scales them, so a softer volume never sounds distorted.
  const struct {
    SoundLevel level;
    int32_t sample;
    int32_t tone;
    int32_t both;
  } cases[] = {
      {{100, false}, 32511, 3000, 32767},
      {{90, false}, 29259, 2700, 29490},
      {{50, false}, 16255, 1500, 16383},
      {{10, false}, 3251, 300, 3276},
      {{0, false}, 0, 0, 0},
      {{100, true}, 0, 0, 0},
      {{40, true}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string label =
        std::to_string(c.level.volumePercent) + "%" + (c.level.muted ? " muted" : "");
    AudioMixer sample(kDeviceRateHz);
    sample.SetLevel(c.level);
    ASSERT_TRUE(sample.StartSample(std::vector<uint8_t>(4800, 255), kDeviceRateHz));
    EXPECT_EQ(NextBuffer(sample)[100], c.sample) << label;

    AudioMixer tone(kDeviceRateHz);
    tone.SetLevel(c.level);
    tone.SetSpeakerTone(1000.0);
    const auto buffer = NextBuffer(tone);
    EXPECT_EQ(*std::max_element(buffer.begin(), buffer.end()), c.tone) << label;
    EXPECT_EQ(*std::min_element(buffer.begin(), buffer.end()), -c.tone) << label;

    AudioMixer both(kDeviceRateHz);
    both.SetLevel(c.level);
    both.SetSpeakerTone(1000.0);
    ASSERT_TRUE(both.StartSample(std::vector<uint8_t>(4800, 255), kDeviceRateHz));
    EXPECT_EQ(NextBuffer(both)[0], c.both) << label;
  }
}

TEST(AudioMixer, AMutedSamplePlaysOnUnheardAndIsHeardFromWhereItHasComeTo) {
  // Ten device buffers of sample, the first five loud and the rest quiet: muted through the first
  // three buffers, it is heard again in the fourth, still loud, and the quiet half comes on time.
  std::vector<uint8_t> samples(kBufferFrames * 10, 128);
  std::fill(samples.begin(), samples.begin() + kBufferFrames * 5, uint8_t(255));
  AudioMixer mixer(kDeviceRateHz);
  mixer.SetLevel({100, true});
  ASSERT_TRUE(mixer.StartSample(samples, kDeviceRateHz));
  for (int buffer = 0; buffer < 3; ++buffer) {
    for (int16_t frame : NextBuffer(mixer)) ASSERT_EQ(frame, 0);
  }
  mixer.SetLevel({100, false});
  EXPECT_EQ(NextBuffer(mixer)[0], 32511);
  EXPECT_EQ(NextBuffer(mixer)[0], 32511);
  EXPECT_EQ(NextBuffer(mixer)[0], 0) << "the sixth buffer holds the quiet half";
}

TEST(SoundLevel, TheVolumeMovesInStepsOfTenWithinNoneAndFull) {
  const struct {
    int percent;
    int steps;
    int result;
  } cases[] = {{100, 1, 100}, {100, -1, 90}, {10, -1, 0}, {0, -1, 0}, {0, 1, 10},
               {50, 3, 80},   {45, 1, 60},   {44, 0, 40}, {-5, 0, 0}, {250, -1, 90}};
  for (const auto& c : cases) {
    EXPECT_EQ(StepVolume(c.percent, c.steps), c.result) << c.percent << " by " << c.steps;
  }
}

// SDL's game controller buttons and axes as the keystrokes the game receives, with the default
// mapping.
TEST(Gamepad, SdlsButtonsAndStickGiveTheGamesKeystrokes) {
  const struct {
    SDL_GameControllerButton button;
    std::vector<Keystroke> keystrokes;
  } buttons[] = {
      {SDL_CONTROLLER_BUTTON_A, {{32, 57}}},        {SDL_CONTROLLER_BUTTON_B, {{32, 57}}},
      {SDL_CONTROLLER_BUTTON_X, {{'S', 31}}},       {SDL_CONTROLLER_BUTTON_Y, {{'N', 49}}},
      {SDL_CONTROLLER_BUTTON_START, {{13, 28}}},    {SDL_CONTROLLER_BUTTON_BACK, {{27, 1}}},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {{0, 72}}},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {{0, 80}}},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {{0, 75}}}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {{0, 77}}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}},     {SDL_CONTROLLER_BUTTON_GUIDE, {}},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, {}},        {SDL_CONTROLLER_BUTTON_INVALID, {}},
  };
  GamepadInput pads;
  for (const auto& c : buttons) {
    EXPECT_EQ(pads.ButtonDown(0, c.button), c.keystrokes) << int(c.button);
  }

  const struct {
    SDL_JoystickID pad;
    SDL_GameControllerAxis axis;
    int value;
    std::vector<Keystroke> keystrokes;
  } axes[] = {
      {0, SDL_CONTROLLER_AXIS_LEFTX, 32767, {{0, 77}}},   // pushed right: Right
      {0, SDL_CONTROLLER_AXIS_LEFTX, 30000, {}},          // held: once only
      {1, SDL_CONTROLLER_AXIS_LEFTX, 32767, {{0, 77}}},   // a second gamepad has its own stick
      {0, SDL_CONTROLLER_AXIS_LEFTX, 0, {}},              // back in the middle: nothing
      {0, SDL_CONTROLLER_AXIS_LEFTY, -32768, {{0, 72}}},  // pushed up: Up, the cannon stops
      {0, SDL_CONTROLLER_AXIS_LEFTY, 32767, {{0, 80}}},
      {0, SDL_CONTROLLER_AXIS_LEFTX, -20000, {{0, 75}}},
      {0, SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}},  // the right stick does nothing
      {0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, {}},
  };
  for (const auto& c : axes) {
    EXPECT_EQ(pads.AxisMotion(c.pad, c.axis, c.value), c.keystrokes)
        << "pad " << c.pad << " axis " << int(c.axis) << " at " << c.value;
  }

  // The settings' mapping in place of the default.
  GamepadInput mapped(ParseGamepadMapping("A=G StickRight=none").mapping);
  EXPECT_EQ(mapped.ButtonDown(0, SDL_CONTROLLER_BUTTON_A), (std::vector<Keystroke>{{'G', 34}}));
  EXPECT_TRUE(mapped.AxisMotion(0, SDL_CONTROLLER_AXIS_LEFTX, 32767).empty());
}

}  // namespace

namespace {

// SDL's offscreen and dummy drivers show nothing: no display, unless SDL_VIDEODRIVER names them.
TEST(VideoDriver, OffscreenAndDummyCountOnlyWhenNamed) {
  const struct {
    const char* driver;
    const char* wanted;
    bool showsNothing;
  } cases[] = {
      {"x11", nullptr, false},    {"wayland", nullptr, false},       {"offscreen", nullptr, true},
      {"dummy", nullptr, true},   {"offscreen", "offscreen", false}, {"dummy", "x11,dummy", false},
      {"offscreen", "x11", true}, {"offscreen", "offscreenx", true}, {nullptr, nullptr, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SdlDriverShowsNothing(c.driver, c.wanted), c.showsNothing)
        << (c.driver ? c.driver : "none") << " with " << (c.wanted ? c.wanted : "nothing");
  }
}

// Without a display the player is told why, from what the video drivers look at, and what to do.
TEST(VideoDriver, TheLineWithoutADisplaySaysWhyAndWhatToDo) {
  const struct {
    const char* display;
    const char* wayland;
    const char* driver;
    const char* sdlError;
    const char* why;
  } cases[] = {
      {nullptr, nullptr, nullptr, "", "neither DISPLAY nor WAYLAND_DISPLAY is set."},
      {"", "", nullptr, "", "neither DISPLAY nor WAYLAND_DISPLAY is set."},
      {":5", nullptr, nullptr, "", "the X display \":5\" (DISPLAY) did not answer."},
      {nullptr, "wayland-1", nullptr, "",
       "the Wayland display \"wayland-1\" (WAYLAND_DISPLAY) did not answer."},
      {":5", "wayland-1", nullptr, "",
       "neither the X display \":5\" (DISPLAY) nor the Wayland display \"wayland-1\" "
       "(WAYLAND_DISPLAY) answered."},
      {":5", nullptr, "x11", "x11 not available",
       "SDL_VIDEODRIVER=x11 gave none that shows; SDL: x11 not available."},
  };
  for (const auto& c : cases) {
    const std::string line = NoDisplayLine(c.display, c.wayland, c.driver, c.sdlError);
    EXPECT_EQ(line.rfind(std::string("Spindropper: no display could be opened: ") + c.why, 0), 0u)
        << line;
    EXPECT_NE(line.find(" The game needs a window: start it on a desktop"), std::string::npos);
  }
}

}  // namespace
