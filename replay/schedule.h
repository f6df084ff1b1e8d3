#pragma once
// What a replay gives the host, and when: its keys, breaks and stop, its pauses, and the window
// closed once the replay is over, each at its moment of the host's clock. The virtual host of
// the headless runner and the window that watches a replay take the same events at the same
// moments, so both show the same game.

#include <cstdint>
#include <vector>

#include "platform/host/host.h"
#include "replay/replay_format.h"

struct ScheduledEvent {
  int64_t hostNs = 0;
  HostEvent event;
};

// The script counts the game's own retraces; the host's clock runs on through every pause, so an
// event after a pause comes that much later on it.
class ReplayClock {
 public:
  explicit ReplayClock(const Script& script);
  // The host's time of a moment of the game's time.
  int64_t HostTimeOf(int64_t gameNs) const;
  const std::vector<ScriptPause>& Pauses() const { return pauses_; }  // in the order of time

 private:
  std::vector<ScriptPause> pauses_;
};

// The game's time of the script's last line: its last key, break, stop, frame or pause.
int64_t LastLineNs(const Script& script);

// The events of the script in the order the host is to give them: by time, and at the same time
// in the order keys, breaks, the stop, the pauses; with `closeAtEnd`, the window closed when the
// replay is over (kReplayEndsAfterLastLineNs after its last line) last of all.
std::vector<ScheduledEvent> ScheduleOf(const Script& script, bool closeAtEnd);
