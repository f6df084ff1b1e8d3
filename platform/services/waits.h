#pragma once
// Waits. Both block in the machine's loop, which keeps ticks, keys and the display going and
// sleeps in the host instead of spinning.

#include <cstdint>

// Returns after at least that many microseconds: the firmware's wait.
void WaitMicroseconds(uint32_t microseconds);

// The run-time's delay in milliseconds.
void DelayMs(uint16_t milliseconds);
