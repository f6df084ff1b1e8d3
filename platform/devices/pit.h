#pragma once
// The programmable interval timer. Channel 0 raises the timer tick about 18.2 times a second (the
// machine's timeline says when; see platform/services/timer.h for the handler it calls). Channel
// 2, gated through port 61h, drives the speaker, whose square wave the host plays.
//
// Ports:
//   40h-42h  channel data (channel 2 takes the tone divisor, low byte then high byte)
//   43h      mode/command: B6h selects channel 2, low-then-high byte, square wave
//   61h      bit 0 gate of channel 2, bit 1 speaker data: both set sounds the speaker

void ResetPit();
