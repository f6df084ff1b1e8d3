// The game in a window of its own, with sound and the keyboard, through the SDL host.

#include "game/program.h"
#include "platform/host/sdl/sdl_program.h"

int main() { return RunWithSdlHost(SpindropperMain); }
