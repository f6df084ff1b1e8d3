#include <cstdlib>
#include <cstring>

#include "platform/host/sdl/sdl_host.h"

namespace {

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

SdlHostSettings SdlHostSettings::FromEnvironment() {
  SdlHostSettings settings;
  settings.soundOff = EnvironmentFlag("SPINDROPPER_NOSOUND");
  settings.fullscreen = EnvironmentFlag("SPINDROPPER_FULLSCREEN");
  settings.benchMarkers = EnvironmentFlag("SPINDROPPER_BENCH_MARKERS");
  settings.pauseOnFocusLoss = EnvironmentFlag("SPINDROPPER_PAUSE_ON_FOCUS_LOSS");
  if (const char* scale = std::getenv("SPINDROPPER_SCALE")) {
    const int wanted = std::atoi(scale);
    if (wanted >= 1 && wanted <= 16) settings.windowScale = wanted;
  }
  if (const char* seconds = std::getenv("SPINDROPPER_BENCH_SECONDS")) {
    const int wanted = std::atoi(seconds);
    if (wanted >= 1 && wanted <= 3600) settings.benchSeconds = wanted;
  }
  return settings;
}
