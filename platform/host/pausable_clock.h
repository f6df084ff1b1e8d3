#pragma once
// The machine's clock as a host keeps it when the player can pause the machine (a hidden browser
// tab, a window that lost focus): it follows the host's monotonic time, stands still while paused
// and goes on from where it stood, so that neither the timer ticks nor the retraces of the pause
// are ever delivered. The game's clock, its spiders and its samples all follow it.

#include <algorithm>
#include <cstdint>

#include "platform/host/host.h"

class PausableClock {
 public:
  // The clock's time at the host's time `hostNs`.
  int64_t Now(int64_t hostNs) const { return (paused_ ? pausedAtNs_ : hostNs) - pausedTotalNs_; }

  bool Paused() const { return paused_; }

  void Pause(int64_t hostNs) {
    if (paused_) return;
    paused_ = true;
    pausedAtNs_ = hostNs;
  }

  void Resume(int64_t hostNs) {
    if (!paused_) return;
    paused_ = false;
    pausedTotalNs_ += std::max<int64_t>(0, hostNs - pausedAtNs_);
  }

  // The host's time at which the clock shows `clockNs`: kNever while paused or for kNever.
  int64_t HostTimeOf(int64_t clockNs) const {
    if (paused_ || clockNs == kNever) return kNever;
    return clockNs + pausedTotalNs_;
  }

 private:
  bool paused_ = false;
  int64_t pausedAtNs_ = 0;
  int64_t pausedTotalNs_ = 0;
};
