// The seam's shared tables that the SDL host's own tests do not reach: the browser's key names,
// the canvas's colour order and the clock that stands still while the machine is paused.

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/keyboard/browser_keys.h"
#include "platform/host/keyboard/pc_keyboard.h"
#include "platform/host/pausable_clock.h"
#include "platform/host/picture/colour.h"

namespace {

TEST(BrowserKeys, CodeNamesGiveTheUsageIdsOfTheirPlaces) {
  const struct {
    const char* code;
    uint16_t hidKey;
  } cases[] = {
      {"KeyA", HidKey::kA},
      {"KeyZ", HidKey::kZ},
      {"Digit1", HidKey::k1},
      {"Digit9", HidKey::k1 + 8},
      {"Digit0", HidKey::k0},
      {"F1", HidKey::kF1},
      {"F10", HidKey::kF10},
      {"F12", HidKey::kF12},
      {"Numpad1", HidKey::kKeypad1},
      {"Numpad0", HidKey::kKeypad0},
      {"Enter", HidKey::kEnter},
      {"NumpadEnter", HidKey::kKeypadEnter},
      {"Escape", HidKey::kEscape},
      {"Space", HidKey::kSpace},
      {"ArrowLeft", HidKey::kLeft},
      {"ArrowRight", HidKey::kRight},
      {"ArrowUp", HidKey::kUp},
      {"ArrowDown", HidKey::kDown},
      {"Home", HidKey::kHome},
      {"Delete", HidKey::kDelete},
      {"Pause", HidKey::kPause},
      {"Quote", HidKey::kApostrophe},
      {"Backquote", HidKey::kGrave},
      {"IntlBackslash", HidKey::kNonUsBackslash},
      {"ShiftLeft", 225},
      {"AltRight", 230},
      // Names of no PC key, and near misses of real ones.
      {"Unidentified", 0},
      {"", 0},
      {"Key", 0},
      {"Keya", 0},
      {"KeyAA", 0},
      {"F0", 0},
      {"F13", 0},
      {"F01", 0},
      {"Digit10", 0},
      {"AudioVolumeUp", 0},
      {"enter", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HidKeyOfBrowserCode(c.code), c.hidKey) << c.code;
}

TEST(BrowserKeys, EveryKeyThePcHasKeepsItsScanCodeThroughItsName) {
  // The names a browser gives the keys of the game: through the usage id to the PC's scan code.
  const struct {
    const char* code;
    uint8_t scanCode;
  } cases[] = {{"KeyM", 0x32},    {"KeyK", 0x25},  {"KeyG", 0x22},   {"KeyS", 0x1F},
               {"Space", 0x39},   {"Enter", 0x1C}, {"Escape", 0x01}, {"Backspace", 0x0E},
               {"Numpad7", 0x47}, {"Slash", 0x35}};
  for (const auto& c : cases) {
    EXPECT_EQ(PcScanCode(HidKeyOfBrowserCode(c.code)), c.scanCode) << c.code;
  }
}

TEST(CanvasColour, ThePaletteBecomesRedGreenBlueAlphaInMemoryOrder) {
  std::vector<uint8_t> dac(768, 0);
  dac[5 * 3 + 0] = 63;
  dac[5 * 3 + 1] = 21;
  dac[5 * 3 + 2] = 1;
  std::array<uint32_t, 256> rgba{};
  ExpandDacPaletteRgba(dac, rgba);
  EXPECT_EQ(rgba[5], 0xFF0455FFu);
  EXPECT_EQ(rgba[4], 0xFF000000u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&rgba[5]);
  EXPECT_EQ(bytes[0], 255);  // red first, as ImageData lays it out
  EXPECT_EQ(bytes[3], 255);  // opaque
  ExpandDacPaletteRgba(std::span<const uint8_t>(dac.data(), 17), rgba);
  EXPECT_EQ(rgba[5], 0xFF0055FFu);  // the blue the short palette lacks is 0
}

TEST(PausableClock, StandsStillWhilePausedAndGoesOnFromWhereItStood) {
  PausableClock clock;
  EXPECT_EQ(clock.Now(1'000), 1'000);
  clock.Pause(1'500);
  EXPECT_TRUE(clock.Paused());
  EXPECT_EQ(clock.Now(9'000), 1'500);
  EXPECT_EQ(clock.HostTimeOf(2'000), kNever);  // no deadline comes while paused
  clock.Pause(5'000);                          // a second pause changes nothing
  clock.Resume(10'000);
  EXPECT_FALSE(clock.Paused());
  EXPECT_EQ(clock.Now(10'000), 1'500);
  EXPECT_EQ(clock.Now(10'250), 1'750);
  EXPECT_EQ(clock.HostTimeOf(2'000), 10'500);
  EXPECT_EQ(clock.HostTimeOf(kNever), kNever);
  clock.Resume(20'000);  // not paused: nothing to add
  EXPECT_EQ(clock.Now(20'000), 11'500);
  clock.Pause(20'000);
  clock.Resume(19'000);  // a host clock that went back never winds this one back
  EXPECT_EQ(clock.Now(20'000), 11'500);
}

}  // namespace
