#include "replay/schedule.h"

#include <algorithm>

#include "platform/core/timeline.h"
#include "replay/player.h"

ReplayClock::ReplayClock(const Script& script) : pauses_(script.pauses) {
  std::stable_sort(pauses_.begin(), pauses_.end(), [](const ScriptPause& a, const ScriptPause& b) {
    return a.retrace < b.retrace;
  });
}

int64_t ReplayClock::HostTimeOf(int64_t gameNs) const {
  int64_t hostNs = gameNs;
  for (const ScriptPause& pause : pauses_) {
    if (RetraceStartNs(pause.retrace) >= gameNs) break;
    hostNs += RetraceStartNs(pause.lengthRetraces);
  }
  return hostNs;
}

int64_t LastLineNs(const Script& script) {
  int64_t last = 0;
  for (const ScriptKey& key : script.keys) {
    last = std::max(last, MachineTimeNs({key.retrace, key.offsetNs}));
  }
  for (const ScriptTime& time : script.breaks) last = std::max(last, MachineTimeNs(time));
  if (script.stopRetrace) {
    last = std::max(last, MachineTimeNs({*script.stopRetrace, script.stopOffsetNs}));
  }
  for (uint64_t retrace : script.hashes) last = std::max(last, RetraceStartNs(retrace));
  for (const ScriptPng& png : script.pngs) last = std::max(last, RetraceStartNs(png.retrace));
  for (const ScriptPause& pause : script.pauses) {
    last = std::max(last, RetraceStartNs(pause.retrace));
  }
  return last;
}

std::vector<ScheduledEvent> ScheduleOf(const Script& script, bool closeAtEnd) {
  const ReplayClock clock(script);
  std::vector<ScheduledEvent> events;
  for (const ScriptKey& key : script.keys) {
    events.push_back({clock.HostTimeOf(MachineTimeNs({key.retrace, key.offsetNs})),
                      HostEvent{HostEvent::Kind::Keystroke, key.character, key.scanCode}});
  }
  for (const ScriptTime& time : script.breaks) {
    events.push_back({clock.HostTimeOf(MachineTimeNs(time)), HostEvent{HostEvent::Kind::Break}});
  }
  if (script.stopRetrace) {
    events.push_back({clock.HostTimeOf(MachineTimeNs({*script.stopRetrace, script.stopOffsetNs})),
                      HostEvent{HostEvent::Kind::Close}});
  }
  // Events at a pause's own retrace come before it, being earlier in the list.
  int64_t pausedNs = 0;
  for (const ScriptPause& pause : clock.Pauses()) {
    const int64_t startNs = RetraceStartNs(pause.retrace) + pausedNs;
    pausedNs += RetraceStartNs(pause.lengthRetraces);
    events.push_back({startNs, HostEvent{HostEvent::Kind::Pause}});
    events.push_back(
        {RetraceStartNs(pause.retrace) + pausedNs, HostEvent{HostEvent::Kind::Resume}});
  }
  if (closeAtEnd) {
    events.push_back({clock.HostTimeOf(LastLineNs(script) + kReplayEndsAfterLastLineNs),
                      HostEvent{HostEvent::Kind::Close}});
  }
  std::stable_sort(
      events.begin(), events.end(),
      [](const ScheduledEvent& a, const ScheduledEvent& b) { return a.hostNs < b.hostNs; });
  return events;
}
