#pragma once
// The SDL host's settings: what the player may set (the window, the sound), each described once
// in SettingsOf, and what the program gives the host itself.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host/settings/settings.h"

struct SdlHostSettings {
  bool soundOff = false;
  bool fullscreen = false;
  int windowScale = 3;  // the window is 320 x 240 times this, as much of it as the desktop holds
  std::string renderer = "auto";      // auto, accelerated or software (present_path.h)
  std::string presentation = "auto";  // auto, vsync or immediate (frame_pacing.h)
  std::string scaling = "sharp";      // sharp, nearest or integer (picture_scaler.h)
  // The machine's time stands still, and the sound with it, while the window has no focus.
  bool pauseOnFocusLoss = false;
  int volumePercent = 100;  // in steps of 10; F9 and F10 change it
  bool muted = false;       // F8 changes it
  bool muteWhenInactive = false;
  std::string keys;              // "A=Left D=Right": physical keys giving other keystrokes
  std::string gamepad;           // "A=Space Y=none": the gamepad's mapping, control by control
  std::string screenshotFolder;  // where F12 writes; empty: the program's default

  // The program's own: the window's icon, square, red, green, blue and alpha for each pixel;
  // none when empty.
  std::span<const uint8_t> windowIcon;
  int windowIconSize = 0;

  // The settings of the environment alone, for the platform's own programs (the test card, the
  // benchmarks): a value that is not right is passed over.
  static SdlHostSettings FromEnvironment();
};

// The player's settings of the host, in the order --help lists them: one entry each, filling the
// fields of `settings`.
std::vector<Setting> SettingsOf(SdlHostSettings& settings);
