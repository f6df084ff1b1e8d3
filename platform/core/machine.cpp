#include "platform/core/machine.h"

#include <algorithm>
#include <cstdint>
#include <deque>

#include "platform/core/timeline.h"

namespace {

// Further behind the host's clock than this (a stopped process, a suspended laptop, a debugger),
// the machine does not race to catch up: it goes on from where it was, as after a pause.
constexpr int64_t kLongestCatchUpNs = 250'000'000;

struct MachineState {
  Host* host = nullptr;
  // The host's time at the machine's time 0; it moves on by every pause and every long stall.
  int64_t originNs = 0;
  int64_t nowNs = 0;  // the machine's time: the last point its loop reached
  uint64_t nextTick = 1;
  uint64_t nextRetrace = 0;
  RetraceListener retraceListener = nullptr;
  HostEventSink hostEventSink = nullptr;
  TimerTickSink timerTickSink = nullptr;
  MachineRecorder* recorder = nullptr;
  // Events taken from the host, for the program at the next step of time.
  std::deque<HostEvent> pending;
  bool paused = false;
  int64_t pausedAtHostNs = 0;
  bool handing = false;
};

MachineState machine;

int64_t HostMachineTimeNs() { return machine.host->NowNs() - machine.originNs; }

void Resume() {
  if (!machine.paused) return;
  machine.paused = false;
  machine.originNs += machine.host->NowNs() - machine.pausedAtHostNs;
}

// Takes what the host has waiting. Pause and Resume act at once; everything else waits for the
// next step, where the program is given it.
void TakeHostEvents() {
  HostEvent event;
  while (machine.host->NextEvent(event)) {
    if (event.kind == HostEvent::Kind::Pause) {
      if (!machine.paused) {
        machine.paused = true;
        machine.pausedAtHostNs = machine.host->NowNs();
      }
    } else if (event.kind == HostEvent::Kind::Resume) {
      Resume();
    } else {
      machine.pending.push_back(event);
    }
  }
}

bool CloseIsPending() {
  return std::any_of(machine.pending.begin(), machine.pending.end(),
                     [](const HostEvent& event) { return event.kind == HostEvent::Kind::Close; });
}

// Everything due at the machine's present time, in this order: the host's events (the first
// `eventsDue` of them; the rest wait for the next step), the ticks, then the retrace start.
void HandOver(std::size_t eventsDue) {
  if (machine.handing) return;  // a tick handler that waits does not nest
  machine.handing = true;
  struct Unlock {
    ~Unlock() { machine.handing = false; }
  } unlock;

  for (; eventsDue > 0 && !machine.pending.empty(); --eventsDue) {
    const HostEvent event = machine.pending.front();
    machine.pending.pop_front();
    if (machine.recorder) machine.recorder->EventGiven(machine.nowNs, event);
    if (machine.hostEventSink) machine.hostEventSink(event);
  }
  while (TickTimeNs(machine.nextTick) <= machine.nowNs) {
    ++machine.nextTick;
    if (machine.timerTickSink) machine.timerTickSink();
  }
  if (machine.retraceListener && RetraceStartNs(machine.nextRetrace) <= machine.nowNs) {
    const uint64_t retrace = machine.nextRetrace++;
    const bool overtaken = HostMachineTimeNs() >= RetraceStartNs(retrace + 1);
    if (!overtaken) machine.retraceListener(retrace);
  }
}

int64_t NextWake(int64_t deadlineNs) {
  int64_t wake = std::min(deadlineNs, TickTimeNs(machine.nextTick));
  if (machine.retraceListener) wake = std::min(wake, RetraceStartNs(machine.nextRetrace));
  return wake;
}

// Where the machine steps to a timer tick and a retrace start follows within a frame, before the
// wait's own end, the host sleeps once, until the retrace: a still screen then wakes at its
// retraces alone, not at the ticks between them as well. The tick still falls at its own point
// of the machine's time, and is handed over before anything after it; only the host's moment of
// handing it over moves, and never past the retrace. (The game's tick handler counts its clock;
// what it changes shows at the next retrace in any case.)
constexpr int64_t kTickServedWithinNs = RetraceStartNs(1);

// The point of the machine's time at which the host wakes to reach `wakeNs`.
int64_t HostWake(int64_t wakeNs, int64_t deadlineNs) {
  if (!machine.retraceListener || wakeNs != TickTimeNs(machine.nextTick)) return wakeNs;
  const int64_t retraceNs = RetraceStartNs(machine.nextRetrace);
  const bool shared =
      retraceNs > wakeNs && retraceNs <= deadlineNs && retraceNs - wakeNs <= kTickServedWithinNs;
  return shared ? retraceNs : wakeNs;
}

// One step of the machine's time: to `wakeNs` (after its present time), or, when host events
// come first, to the host's moment of them, at least a nanosecond on. The host sleeps until
// then, or until the retrace HostWake gives (`deadlineNs` is the wait's own end); while the
// machine is paused it sleeps until an event. Then the program is given what is due.
//
// Events that the host gives in a sleep past `wakeNs` came after the machine's point: they wait
// for the next step, where they are given at their own moment, as a host that woke at `wakeNs`
// would have given them. (Given at `wakeNs` instead, the virtual host's keys would reach the
// program earlier than without the shared sleep, and replays would differ.)
void Step(int64_t wakeNs, int64_t deadlineNs, bool forInput) {
  const int64_t sleepToNs = HostWake(wakeNs, deadlineNs);
  std::size_t eventsDue = SIZE_MAX;
  for (;;) {
    const std::size_t pendingBefore = machine.pending.size();
    TakeHostEvents();
    if (machine.paused && CloseIsPending()) Resume();  // closing the window ends it at once
    if (!machine.paused) {
      const int64_t hostNs = HostMachineTimeNs();
      if (hostNs >= wakeNs) {
        if (hostNs - wakeNs > kLongestCatchUpNs) machine.originNs += hostNs - wakeNs;
        if (sleepToNs > wakeNs && hostNs > wakeNs) eventsDue = pendingBefore;
        machine.nowNs = wakeNs;
        break;
      }
      // (A tick handler that waits takes events meanwhile, but is not given them.)
      if (!machine.pending.empty() && !machine.handing) {
        machine.nowNs = std::max(machine.nowNs + 1, hostNs);
        break;
      }
    }
    const int64_t untilNs =
        machine.paused || sleepToNs == kNever ? kNever : sleepToNs + machine.originNs;
    // A plain wait need not look at the world (the retrace below does); a wait for a key, or a
    // paused machine, takes events as they come.
    if (forInput || machine.paused) {
      machine.host->WaitForInput(untilNs);
    } else {
      machine.host->WaitUntil(untilNs);
    }
  }
  // The world's events are looked for once a retrace, just before the frame is shown: the play
  // loop reads its key right after the retrace, so no key waits longer than it must, and nothing
  // asks the window system more often.
  if (machine.retraceListener && RetraceStartNs(machine.nextRetrace) <= machine.nowNs) {
    machine.host->PumpEvents();
    TakeHostEvents();
  }
  HandOver(eventsDue);
}

}  // namespace

void StartMachine(Host& host) {
  machine = MachineState{};
  machine.host = &host;
  machine.originNs = host.NowNs();
}

Host& MachineHost() { return *machine.host; }

int64_t MachineNowNs() { return machine.nowNs; }

void MachinePoll() { TakeHostEvents(); }

void MachineWaitUntil(int64_t deadlineNs) {
  while (machine.nowNs < deadlineNs) Step(NextWake(deadlineNs), deadlineNs, false);
}

void MachineWaitForInput(bool (*ready)()) {
  while (!ready()) {
    if (machine.host->InputExhausted() && machine.pending.empty() && machine.hostEventSink) {
      machine.hostEventSink(HostEvent{HostEvent::Kind::Close});
    }
    Step(NextWake(kNever), kNever, true);
  }
}

TimeOfDay MachineLocalTime() {
  const TimeOfDay time = machine.host->LocalTime();
  if (machine.recorder) machine.recorder->TimeOfDayGiven(time);
  return time;
}

void SetRetraceListener(RetraceListener listener) {
  machine.retraceListener = listener;
  if (listener) machine.nextRetrace = RetraceIndexAt(machine.nowNs) + 1;
}

void SetHostEventSink(HostEventSink sink) { machine.hostEventSink = sink; }

void SetTimerTickSink(TimerTickSink sink) { machine.timerTickSink = sink; }

void SetMachineRecorder(MachineRecorder* recorder) { machine.recorder = recorder; }
