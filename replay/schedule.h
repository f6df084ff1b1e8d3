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

// The events of the script in the order the host is to give them, each at its moment of the
// host's clock, which runs on through the script's pauses (HostTimeNs of player.h): by time, and at
// the same time in the order keys, breaks, the stop, the pauses; with `closeAtEnd`, the window
// closed when the replay is over (kReplayEndsAfterLastLineNs after its last line) last of all.
std::vector<ScheduledEvent> ScheduleOf(const Script& script, bool closeAtEnd);
