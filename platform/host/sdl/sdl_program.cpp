/*
 * Runs one program on a host that lives on the stack until RunProgram returns.
 */
#include "platform/host/sdl/sdl_program.h"

#include "platform/host/sdl/sdl_host.h"

int RunWithSdlHost(ProgramEntry entry) {
  SdlHost host(SdlHostSettings::FromEnvironment());
  ProgramOptions options;
  options.runFolder = ".";
  return RunProgram(host, entry, options);
}
