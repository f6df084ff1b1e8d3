#pragma once
// The program's entry: run by RunProgram under a host.

// Sets up every module, reports the sound card, enters the graphics mode, hooks the clock, loads
// the resource file and then runs the title, the ready screen and the play loop, which never
// returns: the program ends only by a confirmed quit or a stop of the platform.
void SpindropperMain();
