#pragma once
// The machine's one clock, in nanoseconds from power-on, and the two signals that follow it:
// the timer tick (the PIT's 1193181.667 Hz input divided by 65536, about 18.2065 Hz) and the VGA
// vertical retrace (25.175 MHz pixel clock over 800 x 449 dots, about 70.086 Hz).

#include <cstdint>

// Time of timer tick n; tick 1 is the first after power-on.
int64_t TickTimeNs(uint64_t tick);

// Start of vertical retrace n; retrace 0 starts at power-on.
int64_t RetraceStartNs(uint64_t retrace);
// The retrace that started last at or before time t.
uint64_t RetraceIndexAt(int64_t timeNs);

// Vertical retrace lasts two scan lines of 800 dots.
inline constexpr int64_t kRetraceLengthNs = 63555;

inline constexpr double kTimerInputHz = 1193181.667;
