#include "platform/timeline.h"

namespace {

// Products of a tick or frame number and a numerator need more than 64 bits.
__extension__ typedef __int128 Wide;

// The PIT input is the 14.31818 MHz crystal divided by 12, that is 3579545 / 3 Hz, so one tick
// of 65536 input clocks lasts 65536 * 3e9 / 3579545 ns.
constexpr Wide kTickNumerator = Wide(65536) * 3'000'000'000;
constexpr Wide kTickDenominator = 3'579'545;

// One frame is 800 * 449 dots at 25.175 MHz: 359200 * 1e9 / 25175000 ns = 14368000000 / 1007 ns.
constexpr Wide kFrameNumerator = 14'368'000'000;
constexpr Wide kFrameDenominator = 1007;

}  // namespace

int64_t TickTimeNs(uint64_t tick) {
  return int64_t(Wide(tick) * kTickNumerator / kTickDenominator);
}

int64_t RetraceStartNs(uint64_t retrace) {
  // Rounded up, so that the retrace index at the returned time is the retrace itself.
  return int64_t((Wide(retrace) * kFrameNumerator + kFrameDenominator - 1) / kFrameDenominator);
}

uint64_t RetraceIndexAt(int64_t timeNs) {
  if (timeNs <= 0) return 0;
  return uint64_t(Wide(timeNs) * kFrameDenominator / kFrameNumerator);
}
