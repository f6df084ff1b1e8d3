#pragma once
// The terminal the desktop program was started from, where it has one: its text goes there, and
// a stop goes to a message box only without one (stop_message.h). On POSIX systems that is
// standard output as it stands (terminal_posix.cpp). A Windows program of the desktop is started
// without a console of its own (terminal_windows.cpp).

// Whether standard output is a terminal a player reads.
bool StandardOutputIsTerminal();

// Before a text the player asked for (--help, --version, --print-config) or the report of a
// setting that is not right: on Windows, a program started from a console (cmd, PowerShell)
// writes into that console, with standard output and standard error not already sent to a file or
// a pipe; nothing to do elsewhere.
void ReachStartingTerminal();
