/*
 * Ends the process by sending it a signal, which StopSignalNamed looks up by its exact upper-case
 * name.
 */
#include <signal.h>
#include <unistd.h>

#include "tools/headless/self_stop.h"

const int kKillSignal = SIGKILL;
const char* const kStopSignalNames = "KILL, TERM, INT, HUP and QUIT";

std::optional<int> StopSignalNamed(std::string_view name) {
  const struct {
    std::string_view name;
    int number;
  } known[] = {
      {"KILL", SIGKILL}, {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}};
  for (const auto& signal : known) {
    if (signal.name == name) return signal.number;
  }
  return std::nullopt;
}

// SIGKILL cannot be caught, but a handler could catch the other signals.
void StopThisProcess(int signalNumber) { kill(getpid(), signalNumber); }
