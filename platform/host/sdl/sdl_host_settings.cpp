#include "platform/host/sdl/sdl_host_settings.h"

#include <cstdlib>

std::vector<Setting> SettingsOf(SdlHostSettings& settings) {
  return {
      FlagSetting(
          "fullscreen", "SPINDROPPER_FULLSCREEN",
          "Open the window fullscreen, letterboxed at 4:3; Alt+Enter toggles it either way.",
          settings.fullscreen),
      NumberSetting("window-scale", "SPINDROPPER_SCALE", "N", 1, 16,
                    "Open the window at 320x240 times N (3 gives 960x720), or the largest of "
                    "these that fits the desktop.",
                    settings.windowScale),
      FlagSetting("nosound", "SPINDROPPER_NOSOUND",
                  "Open no audio device: the game finds no sound card and plays silent.",
                  settings.soundOff),
      FlagSetting("pause-on-focus-loss", "SPINDROPPER_PAUSE_ON_FOCUS_LOSS",
                  "While the window has no focus the game stands still: its clock, the spiders and "
                  "the sound stop, and go on where they stopped when the focus comes back. Off by "
                  "default, so the game plays on as the original did.",
                  settings.pauseOnFocusLoss),
  };
}

SdlHostSettings SdlHostSettings::FromEnvironment() {
  SdlHostSettings settings;
  std::vector<Setting> table = SettingsOf(settings);
  table.push_back(
      FlagSetting("bench-markers", "SPINDROPPER_BENCH_MARKERS", "", settings.benchMarkers));
  table.push_back(NumberSetting("bench-seconds", "SPINDROPPER_BENCH_SECONDS", "S", 1, 3600, "",
                                settings.benchSeconds));
  for (const Setting& setting : table) {
    const char* value = std::getenv(setting.variable.c_str());
    if (value && *value) SetSettingFromText(setting, value);
  }
  return settings;
}
