/*
 * Turns the script's game times into one list of events on the host's clock. Keys, breaks, the
 * stop and the closing at the end go through HostTimeNs, while the pauses are laid out here with a
 * running sum. The last sort is stable, so the order of the pushes settles ties.
 */
#include "replay/schedule.h"

#include <algorithm>

#include "platform/core/timeline.h"
#include "replay/player.h"

std::vector<ScheduledEvent> ScheduleOf(const Script& script, bool closeAtEnd) {
  auto hostTimeOf = [&](int64_t gameNs) { return HostTimeNs(script, gameNs); };
  std::vector<ScheduledEvent> events;
  for (const ScriptKey& key : script.keys) {
    events.push_back({hostTimeOf(MachineTimeNs({key.retrace, key.offsetNs})),
                      HostEvent{HostEvent::Kind::Keystroke, key.character, key.scanCode}});
  }
  for (const ScriptTime& time : script.breaks) {
    events.push_back({hostTimeOf(MachineTimeNs(time)), HostEvent{HostEvent::Kind::Break}});
  }
  if (script.stopRetrace) {
    events.push_back({hostTimeOf(MachineTimeNs({*script.stopRetrace, script.stopOffsetNs})),
                      HostEvent{HostEvent::Kind::Close}});
  }
  // Events at a pause's own retrace come before it, being earlier in the list.
  std::vector<ScriptPause> pauses = script.pauses;
  std::stable_sort(pauses.begin(), pauses.end(), [](const ScriptPause& a, const ScriptPause& b) {
    return a.retrace < b.retrace;
  });
  // Paused time so far, which moves later pauses on the host's clock, so the pauses must be
  // sorted. With one at 600 for 700 and one at 1000 for 50, they run from host retrace 600 to 1300
  // and from 1700 to 1750.
  int64_t pausedNs = 0;
  for (const ScriptPause& pause : pauses) {
    const int64_t startNs = RetraceStartNs(pause.retrace) + pausedNs;
    pausedNs += RetraceStartNs(pause.lengthRetraces);
    events.push_back({startNs, HostEvent{HostEvent::Kind::Pause}});
    events.push_back(
        {RetraceStartNs(pause.retrace) + pausedNs, HostEvent{HostEvent::Kind::Resume}});
  }
  if (closeAtEnd) {
    events.push_back({hostTimeOf(LastLineNs(script) + kReplayEndsAfterLastLineNs),
                      HostEvent{HostEvent::Kind::Close}});
  }
  std::stable_sort(
      events.begin(), events.end(),
      [](const ScheduledEvent& a, const ScheduledEvent& b) { return a.hostNs < b.hostNs; });
  return events;
}
