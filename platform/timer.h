#pragma once
// The programmable interval timer: channel 0 raises the timer tick about 18.2 times a second and
// calls the installed tick handler; channel 2, gated through port 61h, drives the speaker tone.
//
// Ports:
//   40h-42h  channel data (channel 2 takes the tone divisor, low byte then high byte)
//   43h      mode/command: B6h selects channel 2, low-then-high byte, square wave
//   61h      bit 0 gate of channel 2, bit 1 speaker data: both set sounds the speaker

#include <cstdint>

using TickHandler = void (*)();

TickHandler GetTickHandler();
// From the next tick on, calls `handler` at every tick instead of the handler before.
void SetTickHandler(TickHandler handler);

// The handler in place at power-on: it counts the ticks since midnight as the BIOS does.
void SystemTickHandler();
uint32_t SystemTickCount();

// Sounds the speaker: channel 2 is loaded with 1193181 div the frequency. A frequency of 18 Hz
// or below changes nothing.
void ToneOn(uint16_t frequencyHz);
void ToneOff();

// Called by the machine at each tick.
void DeliverTimerTick();

void ResetTimer();
