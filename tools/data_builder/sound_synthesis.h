#pragma once
// The game's four sounds, made by the builder: 8-bit unsigned mono, 128 the silent level, each
// exactly as long as the game reads it and played at the rate the game gives it.

#include <cstdint>
#include <vector>

namespace DataBuilder {

struct SampleSound {
  const char* name = "";
  int lengthBytes = 0;
  int rateHz = 0;
  std::vector<uint8_t> bytes;
};

constexpr uint8_t kSilentLevel = 128;

// The two title jingles, the game-over phrase and the shot, in the order they lie at the end of
// the data file.
std::vector<SampleSound> SynthesiseSamples();

}  // namespace DataBuilder
