/*
 * Adds each duration, widened to 64 bits before scaling, to the machine's current time as a
 * deadline.
 */
#include "platform/services/waits.h"

#include "platform/core/machine.h"

void WaitMicroseconds(uint32_t microseconds) {
  MachineWaitUntil(MachineNowNs() + int64_t(microseconds) * 1000);
}

void DelayMs(uint16_t milliseconds) {
  MachineWaitUntil(MachineNowNs() + int64_t(milliseconds) * 1'000'000);
}
