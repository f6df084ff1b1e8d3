#pragma once
// Runs a program of the emulated PC in a window of its own: the SDL host is built from the
// environment (see docs/host-settings.md), the current directory is the DOS current directory,
// and the program's exit code is returned for main().

#include "platform/program.h"

int RunWithSdlHost(ProgramEntry entry);
