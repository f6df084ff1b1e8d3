#pragma once
// The machine's main loop, run inside every wait of the platform: it moves the machine's clock on
// from one point to the next (a timer tick, a retrace start, the wait's deadline, or the moment
// a host event came), hands the program what falls due there (the host's events to the keyboard,
// the tick to the installed tick handler, the retrace to the display), and sleeps in the host
// until the host's clock reaches that point. Nothing ever spins: a wait costs the host's sleep.
//
// The machine's clock is the program's only time. It moves only from point to point, and every
// point is one the program's own waits fix, except the moments of host events, which a recorder
// (below) is told. So a run that gives the program the same events at the same machine times
// (the virtual host replaying a recording) runs the same program: the same ticks between the same
// frames, the same waits ending at the same retraces. The host's clock only says when a point is
// reached: a host that wakes late, or falls behind, changes the pace, never the program.
//
// The host is asked for the world's events once a retrace while the display shows, and its input
// waits take them as they come; plain waits and polls only take what the host already holds.
//
// Everything runs on the main thread, between two platform calls of the game, never concurrently
// with it.

#include <cstdint>

#include "platform/host/host.h"

// Starts the machine's clock at 0, at the host's present time.
void StartMachine(Host& host);
Host& MachineHost();

// Nanoseconds since the machine started, as far as its loop has reached: the program's time.
int64_t MachineNowNs();

// Takes the events the host has waiting, without waiting; the program is given them at the
// machine's next step of time.
void MachinePoll();
// Moves the machine's time to the deadline, handing over everything due on the way.
void MachineWaitUntil(int64_t deadlineNs);
// Moves the machine's time on until `ready` says so; it is asked before each step. When the host
// can never send another event and the machine is waiting for input, the event sink is given a
// Close event, as if the window had been closed.
void MachineWaitForInput(bool (*ready)());

// The host's time of day, for the random seed.
TimeOfDay MachineLocalTime();

// Called at each start of a vertical retrace that the machine passes while one is installed; the
// machine then steps to every retrace start. A host that has fallen behind is not shown a retrace
// whose successor has begun on its clock. nullptr stops it.
using RetraceListener = void (*)(uint64_t retrace);
void SetRetraceListener(RetraceListener listener);

// Where the loop hands what it takes and raises: each host event in turn (the keyboard service
// takes them) and each timer tick (the timer service calls the installed handler). The services
// hook themselves here when a program starts; StartMachine unhooks both. Pause and Resume are the
// machine's own: while paused its time stands still, and the host's time that passes meanwhile
// never reaches the program.
using HostEventSink = void (*)(const HostEvent& event);
using TimerTickSink = void (*)();
void SetHostEventSink(HostEventSink sink);
void SetTimerTickSink(TimerTickSink sink);

// Told what a replay of the run needs, as the program is given it: the time of day the host gave
// and every host event with the machine time at which the program was given it. StartMachine
// drops it; RunProgram sets the one of its options.
class MachineRecorder {
 public:
  virtual ~MachineRecorder() = default;
  virtual void TimeOfDayGiven(const TimeOfDay& time) = 0;
  virtual void EventGiven(int64_t machineNs, const HostEvent& event) = 0;
};
void SetMachineRecorder(MachineRecorder* recorder);
