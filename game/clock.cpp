/*
 * Counts timer ticks into seconds, minutes and hours, through a handler that is swapped in and
 * later swapped out.
 */
#include "game/clock.h"

#include "platform/services/program.h"
#include "platform/services/timer.h"

namespace {

struct ClockState {
  GameClock clock;
  TickHandler savedHandler = nullptr;
  bool installed = false;
};

ClockState state;

}  // namespace

GameClock& Clock() { return state.clock; }

void ClockTick() {
  GameClock& clock = state.clock;
  if (clock.frozen) return;
  if (++clock.ticks < 18) return;
  clock.ticks = 0;
  ++clock.seconds;
  ++clock.levelSeconds;
  if (clock.seconds < 60) return;
  ++clock.minutes;
  clock.seconds = 0;
  if (clock.minutes < 60) return;
  ++clock.hours;
  clock.minutes = 0;
}

void InstallClock() {
  // Read before the swap; afterwards it would be ClockTick itself, and removal would restore that.
  state.savedHandler = GetTickHandler();
  SetTickHandler(ClockTick);
  state.installed = true;
  AddExitProcedure(RemoveClock);
}

void RemoveClock() {
  if (!state.installed) return;
  SetTickHandler(state.savedHandler);
  state.installed = false;
}

// Also forgets the saved handler and installed flag, so a later RemoveClock does nothing.
void ResetClock() { state = ClockState{}; }
