/*
 * Keeps the tick handler and count in one static state, and makes tones by port writes. ResetTimer
 * hooks CallTickHandler, which looks up the handler at each tick, so SetTickHandler needs no new
 * hook.
 */
#include "platform/services/timer.h"

#include "platform/core/machine.h"
#include "platform/core/port_bus.h"

namespace {

struct TimerState {
  TickHandler handler = SystemTickHandler;
  uint32_t systemTicks = 0;
};

TimerState timer;

void CallTickHandler() {
  if (timer.handler) timer.handler();
}

}  // namespace

TickHandler GetTickHandler() { return timer.handler; }

void SetTickHandler(TickHandler handler) { timer.handler = handler; }

void SystemTickHandler() { ++timer.systemTicks; }

uint32_t SystemTickCount() { return timer.systemTicks; }

void ToneOn(uint16_t frequencyHz) {
  if (frequencyHz <= 18) return;
  // 19 Hz gives 62799, which fits 16 bits; 18 Hz would give 66287.
  const uint16_t divisor = uint16_t(1193181 / frequencyHz);
  PortOut(0x43, 0xB6);
  PortOut(0x42, uint8_t(divisor & 0xFF));
  PortOut(0x42, uint8_t(divisor >> 8));
  PortOut(0x61, uint8_t(PortIn(0x61) | 3));
}

void ToneOff() { PortOut(0x61, uint8_t(PortIn(0x61) & 0xFC)); }

void ResetTimer() {
  timer = TimerState{};
  SetTimerTickSink(CallTickHandler);
}
