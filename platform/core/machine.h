#pragma once
// The machine's main loop, run inside every wait and poll of the platform: it pumps the host's
// events into the keyboard buffer, delivers due timer ticks to the installed tick handler,
// tells the display at each retrace start, and sleeps in the host until the next of these or the
// wait's deadline. Nothing ever spins: a wait costs the host's sleep and nothing else.
//
// Everything runs on the main thread, between two platform calls of the game, never concurrently
// with it.

#include <cstdint>

class Host;
struct HostEvent;

// Starts the machine's clock at the host's present time.
void StartMachine(Host& host);
Host& MachineHost();

// Nanoseconds since the machine started.
int64_t MachineNowNs();

// Handles what is due now, without waiting.
void MachinePoll();
// Handles everything due until the deadline, then returns.
void MachineWaitUntil(int64_t deadlineNs);
// Waits until `ready` says so; it is asked after each step of the loop. When the host can never
// send another event and the machine is waiting for input, the event sink is given a Close event,
// as if the window had been closed.
void MachineWaitForInput(bool (*ready)());

// Called at each start of a vertical retrace that the machine passes while one is installed; the
// machine then wakes at every retrace start. nullptr stops it.
using RetraceListener = void (*)(uint64_t retrace);
void SetRetraceListener(RetraceListener listener);

// Where the loop hands what it pumps and raises: each host event in turn (the keyboard service
// takes them) and each timer tick (the timer service calls the installed handler). The services
// hook themselves here when a program starts; StartMachine unhooks both.
using HostEventSink = void (*)(const HostEvent& event);
using TimerTickSink = void (*)();
void SetHostEventSink(HostEventSink sink);
void SetTimerTickSink(TimerTickSink sink);
