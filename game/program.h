#pragma once
// The program's entry: run by RunProgram under a host.

// Sets up every module, reports the sound card, enters the graphics mode, hooks the clock, loads
// the resource file and then runs the title, the ready screen and the play loop, which never
// returns: the program ends only by a confirmed quit or a stop of the platform.
void SpindropperMain();

// The steps of the start-up that the game's screens stand on, for the start-up itself and for
// whoever runs a screen on its own (the tests of the play loop and the title):
// every module back to its reset state, so that a run never sees what an earlier run in the same
// process left behind;
void SetUpModules();
// the graphics mode with the work and backdrop pages, all three pages cleared to colour 0.
void SetUpPages();
