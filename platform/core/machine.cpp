#include "platform/core/machine.h"

#include <algorithm>

#include "platform/core/timeline.h"
#include "platform/host/host.h"

namespace {

struct MachineState {
  Host* host = nullptr;
  int64_t originNs = 0;
  uint64_t nextTick = 1;
  uint64_t nextRetrace = 0;
  RetraceListener retraceListener = nullptr;
  HostEventSink hostEventSink = nullptr;
  TimerTickSink timerTickSink = nullptr;
  bool servicing = false;
};

MachineState machine;

void PumpHostEvents() {
  HostEvent event;
  while (machine.host->NextEvent(event)) {
    if (machine.hostEventSink) machine.hostEventSink(event);
  }
}

// Everything due at or before now, in time order: ticks, then the retrace start.
void Service() {
  if (machine.servicing) return;  // a tick handler that calls the platform does not nest
  machine.servicing = true;
  struct Unlock {
    ~Unlock() { machine.servicing = false; }
  } unlock;

  PumpHostEvents();
  const int64_t now = MachineNowNs();
  while (TickTimeNs(machine.nextTick) <= now) {
    ++machine.nextTick;
    if (machine.timerTickSink) machine.timerTickSink();
  }
  if (RetraceStartNs(machine.nextRetrace) <= now) {
    // A host that fell behind shows the newest retrace only.
    const uint64_t retrace = RetraceIndexAt(now);
    machine.nextRetrace = retrace + 1;
    if (machine.retraceListener) machine.retraceListener(retrace);
  }
}

int64_t NextWake(int64_t deadlineNs) {
  int64_t wake = std::min(deadlineNs, TickTimeNs(machine.nextTick));
  if (machine.retraceListener) wake = std::min(wake, RetraceStartNs(machine.nextRetrace));
  return wake;
}

void SleepUntil(int64_t wakeNs) {
  machine.host->WaitUntil(wakeNs == kNever ? kNever : wakeNs + machine.originNs);
}

}  // namespace

void StartMachine(Host& host) {
  machine = MachineState{};
  machine.host = &host;
  machine.originNs = host.NowNs();
}

Host& MachineHost() { return *machine.host; }

int64_t MachineNowNs() { return machine.host->NowNs() - machine.originNs; }

void MachinePoll() { Service(); }

void MachineWaitUntil(int64_t deadlineNs) {
  for (;;) {
    Service();
    if (MachineNowNs() >= deadlineNs) return;
    SleepUntil(NextWake(deadlineNs));
  }
}

void MachineWaitForInput(bool (*ready)()) {
  for (;;) {
    Service();
    if (ready()) return;
    if (machine.host->InputExhausted() && machine.hostEventSink) {
      machine.hostEventSink(HostEvent{HostEvent::Kind::Close});
    }
    SleepUntil(NextWake(kNever));
  }
}

void SetRetraceListener(RetraceListener listener) {
  machine.retraceListener = listener;
  if (listener) machine.nextRetrace = RetraceIndexAt(MachineNowNs()) + 1;
}

void SetHostEventSink(HostEventSink sink) { machine.hostEventSink = sink; }

void SetTimerTickSink(TimerTickSink sink) { machine.timerTickSink = sink; }
