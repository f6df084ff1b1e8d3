// Windows ends a process from outside in one way only, TerminateProcess: nothing of the process
// runs after it, as after SIGKILL, so that is the one stop a stop point may name here.

#include <windows.h>

#include "tools/headless/self_stop.h"

const int kKillSignal = 9;
const char* const kStopSignalNames = "KILL (the only one on Windows)";

std::optional<int> StopSignalNamed(std::string_view name) {
  if (name == "KILL") return kKillSignal;
  return std::nullopt;
}

// The exit code a killed POSIX process shows its shell: 128 and the signal.
void StopThisProcess(int signalNumber) {
  ::TerminateProcess(::GetCurrentProcess(), UINT(128 + signalNumber));
}
