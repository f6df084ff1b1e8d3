// The game in a window of its own, with sound and the keyboard, through the SDL host. The host's
// settings come from the environment (docs/host-settings.md); the current directory is the DOS
// current directory.

#include "game/program.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/services/program.h"

int main() {
  SdlHost host(SdlHostSettings::FromEnvironment());
  return RunProgram(host, SpindropperMain);
}
