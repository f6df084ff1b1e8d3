#pragma once
// The game clock: the time survived, which is the score, advanced by the timer tick. Eighteen
// ticks make a clock second, so a clock second lasts about 0.989 s of real time. The main flow
// stops it with `frozen` and restarts it by clearing the flag.
//
// Every field is one byte, written whole: the tick handler and the main flow share them without
// a lock, as they did under the timer interrupt.

#include <cstdint>

struct GameClock {
  uint8_t ticks = 0;         // 0 to 17, ticks into the current clock second
  uint8_t seconds = 0;       // 0 to 59
  uint8_t minutes = 0;       // 0 to 59
  uint8_t hours = 0;         // wraps to 0 after 255
  uint8_t levelSeconds = 0;  // clock seconds since the play loop last raised the level
  bool frozen = false;       // while set, ticks are ignored entirely
};

GameClock& Clock();

// The tick handler.
void ClockTick();
// Saves the platform's tick handler and installs ClockTick; every way out of the program puts the
// saved handler back.
void InstallClock();
// Puts the saved handler back; nothing when the clock is not installed.
void RemoveClock();

void ResetClock();
