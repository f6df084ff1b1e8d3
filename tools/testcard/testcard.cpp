// The test card in a window of its own, through the SDL host and its settings.

#include "platform/host/sdl/sdl_host.h"
#include "platform/services/program.h"
#include "tools/testcard/testcard_program.h"

int main() {
  SdlHost host(SdlHostSettings::FromEnvironment());
  return RunProgram(host, TestcardProgram);
}
