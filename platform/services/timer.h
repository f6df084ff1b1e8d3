#pragma once
// The timer tick and the speaker tone, as the run-time offers them. The machine raises the tick
// about 18.2 times a second and this calls the installed handler on the main thread, between two
// platform calls of the program, never re-entered.

#include <cstdint>

using TickHandler = void (*)();

TickHandler GetTickHandler();
// From the next tick on, calls `handler` at every tick instead of the handler before.
void SetTickHandler(TickHandler handler);

// The handler in place at power-on: it counts the ticks since midnight as the BIOS does.
void SystemTickHandler();
uint32_t SystemTickCount();

// Sounds the speaker: the timer's channel 2 is loaded with 1193181 div the frequency. A frequency
// of 18 Hz or below changes nothing.
void ToneOn(uint16_t frequencyHz);
void ToneOff();

// Puts the power-on handler back and hooks the tick to the machine.
void ResetTimer();
