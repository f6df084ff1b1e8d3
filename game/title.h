#pragma once
// The title, played once after start-up: the two intro sounds, two logos zoomed in, the credit
// line sliding down, the prompt gliding to and fro until Enter, and a rain of spiders.

#include <cstdint>

// Rounds to the nearest integer, halves away from zero.
int32_t RoundHalfAwayFromZero(double value);

// The height of a logo's zoom frames: it starts at 2 and follows the logo's proportions, the
// exact height built up a step at a time and rounded for each frame.
class ZoomHeight {
 public:
  ZoomHeight(uint16_t logoWidth, uint16_t logoHeight)
      : ratio_(double(logoHeight) / double(logoWidth)) {}
  uint16_t Current() const { return height_; }
  // To the next frame, one column wider.
  void Step() {
    accumulator_ += ratio_;
    height_ = uint16_t(RoundHalfAwayFromZero(accumulator_));
  }

 private:
  double ratio_ = 0;
  double accumulator_ = 2.0;
  uint16_t height_ = 2;
};

// The prompt "PRESS.<ENTER>" glides one column a frame and turns past columns 240 and 10.
struct Prompt {
  uint16_t x = 0;
  bool rightwards = true;
  void Step() {
    x = rightwards ? uint16_t(x + 1) : uint16_t(x - 1);
    if (x > 240) rightwards = false;
    if (x < 10) rightwards = true;
  }
  uint8_t ColourOffset() const { return uint8_t(4 + x / 32); }
};

// Frame i (1 to 255) of the spider rain, straight onto the visible page: eighteen columns of
// spiders, column j drawn with its top at row i - 3 * j, each picture chosen at random.
void RainFrame(int16_t frame);

void TitleSequence();
