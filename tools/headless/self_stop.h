#pragma once
// How the runner stops itself at a stop point (stop_points.h), by the system's own means: a signal
// on POSIX systems (self_stop_posix.cpp), the end of the process on Windows
// (self_stop_windows.cpp).

#include <optional>
#include <string_view>

// The stop that nothing in the process can catch or clean up after, as a power cut.
extern const int kKillSignal;
// The names a stop point may give, "KILL, TERM, INT, HUP and QUIT".
extern const char* const kStopSignalNames;

// The stop of the name ("KILL"); nothing for a name this system has no stop for.
std::optional<int> StopSignalNamed(std::string_view name);

// Ends the process there and then by the stop.
void StopThisProcess(int signalNumber);
