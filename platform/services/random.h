#pragma once
// The run-time's random numbers: a 32-bit linear congruential generator seeded from the time of
// day, so that a fixed time of day gives the same game every time.

#include <cstdint>

// Seeds the generator from the host's time of day (hours, minutes, seconds, hundredths).
void SeedRandomFromClock();
void SeedRandom(uint32_t seed);
// A uniform integer from 0 to n - 1; 0 when n is 0.
uint16_t RandomBelow(uint16_t n);
