/*
 * Models the tone channel and port 61h behind the port bus, and keeps the tick handler. ToneOn and
 * ToneOff use the bus too, so their writes reach TimerPortOut and then UpdateSpeaker, which tells
 * the host. ResetTimer has to attach the ports before this works.
 */
#include "platform/timer.h"

#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/port_bus.h"
#include "platform/timeline.h"

namespace {

struct TimerState {
  TickHandler handler = SystemTickHandler;
  uint32_t systemTicks = 0;
  uint16_t toneDivisor = 0;
  bool toneDivisorHighNext = false;
  uint8_t port61 = 0;
  double soundingHz = 0;
};

TimerState timer;

// The speaker sounds when port 61h has both its gate and data bits set.
void UpdateSpeaker() {
  double frequencyHz = 0;
  if ((timer.port61 & 3) == 3) {
    // A divisor of 0 counts as 65536, which also keeps the division defined.
    const uint32_t divisor = timer.toneDivisor == 0 ? 65536 : timer.toneDivisor;
    frequencyHz = kTimerInputHz / divisor;
  }
  // The host is told only of changes; 0 Hz means silence.
  if (frequencyHz != timer.soundingHz) {
    timer.soundingHz = frequencyHz;
    MachineHost().SetSpeakerTone(frequencyHz);
  }
}

uint8_t TimerPortIn(uint16_t port) {
  if (port == 0x61) return timer.port61;
  return 0xFF;
}

void TimerPortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x42:
      if (timer.toneDivisorHighNext) {
        timer.toneDivisor = uint16_t((timer.toneDivisor & 0x00FF) | (value << 8));
      } else {
        timer.toneDivisor = uint16_t((timer.toneDivisor & 0xFF00) | value);
      }
      timer.toneDivisorHighNext = !timer.toneDivisorHighNext;
      // Runs after each half: going from 1193 (04A9h) to 2386 (0952h) with the speaker on passes
      // through 0452h.
      UpdateSpeaker();
      break;
    case 0x43:
      // A command for channel 2 (bits 7-6 = 10) restarts its low-then-high byte sequence.
      if ((value >> 6) == 2) timer.toneDivisorHighNext = false;
      break;
    case 0x61:
      timer.port61 = value;
      UpdateSpeaker();
      break;
    default: break;
  }
}

}  // namespace

TickHandler GetTickHandler() { return timer.handler; }

void SetTickHandler(TickHandler handler) { timer.handler = handler; }

void SystemTickHandler() { ++timer.systemTicks; }

uint32_t SystemTickCount() { return timer.systemTicks; }

void ToneOn(uint16_t frequencyHz) {
  if (frequencyHz <= 18) return;
  const uint16_t divisor = uint16_t(1193181 / frequencyHz);
  // The command goes first so that the next byte is taken as the low one, even after an odd number
  // of earlier writes.
  PortOut(0x43, 0xB6);
  PortOut(0x42, uint8_t(divisor & 0xFF));
  PortOut(0x42, uint8_t(divisor >> 8));
  PortOut(0x61, uint8_t(PortIn(0x61) | 3));
}

// Clears gate and data but keeps the other bits and the divisor.
void ToneOff() { PortOut(0x61, uint8_t(PortIn(0x61) & 0xFC)); }

void DeliverTimerTick() {
  if (timer.handler) timer.handler();
}

void ResetTimer() {
  timer = TimerState{};
  AttachPorts(0x40, 0x43, TimerPortIn, TimerPortOut);
  AttachPorts(0x61, 0x61, TimerPortIn, TimerPortOut);
}
