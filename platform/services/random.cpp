#include "platform/services/random.h"

#include "platform/core/machine.h"

namespace {

uint32_t state = 0;

}  // namespace

void SeedRandomFromClock() {
  const TimeOfDay time = MachineLocalTime();
  SeedRandom(((uint32_t(time.hours) * 60 + time.minutes) * 60 + time.seconds) * 100 +
             time.hundredths);
}

void SeedRandom(uint32_t seed) { state = seed; }

uint16_t RandomBelow(uint16_t n) {
  state = state * 1664525u + 1013904223u;
  // The high bits of the state are the well-mixed ones: scale them to the range.
  return uint16_t((uint64_t(state) * n) >> 32);
}
