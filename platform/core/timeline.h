#pragma once
// The machine's one clock, in nanoseconds from power-on, and the two signals that follow it:
// the timer tick (the PIT's 1193181.667 Hz input divided by 65536, about 18.2065 Hz) and the VGA
// vertical retrace (25.175 MHz pixel clock over 800 x 449 dots, about 70.086 Hz).

#include <cstdint>

namespace timeline_detail {

// Products of a tick or frame number and a numerator need more than 64 bits.
__extension__ typedef __int128 Wide;

// The PIT input is the 14.31818 MHz crystal divided by 12, that is 3579545 / 3 Hz, so one tick
// of 65536 input clocks lasts 65536 * 3e9 / 3579545 ns.
inline constexpr Wide kTickNumerator = Wide(65536) * 3'000'000'000;
inline constexpr Wide kTickDenominator = 3'579'545;

// One frame is 800 * 449 dots at 25.175 MHz: 359200 * 1e9 / 25175000 ns = 14368000000 / 1007 ns.
inline constexpr Wide kFrameNumerator = 14'368'000'000;
inline constexpr Wide kFrameDenominator = 1007;

}  // namespace timeline_detail

// Time of timer tick n; tick 1 is the first after power-on.
constexpr int64_t TickTimeNs(uint64_t tick) {
  using namespace timeline_detail;
  return int64_t(Wide(tick) * kTickNumerator / kTickDenominator);
}

// Start of vertical retrace n; retrace 0 starts at power-on. Rounded up, so that the retrace
// index at the returned time is the retrace itself.
constexpr int64_t RetraceStartNs(uint64_t retrace) {
  using namespace timeline_detail;
  return int64_t((Wide(retrace) * kFrameNumerator + kFrameDenominator - 1) / kFrameDenominator);
}

// The retrace that started last at or before time t.
constexpr uint64_t RetraceIndexAt(int64_t timeNs) {
  using namespace timeline_detail;
  if (timeNs <= 0) return 0;
  return uint64_t(Wide(timeNs) * kFrameDenominator / kFrameNumerator);
}

// Vertical retrace lasts two scan lines of 800 dots.
inline constexpr int64_t kRetraceLengthNs = 63555;

inline constexpr double kTimerInputHz = 1193181.667;
