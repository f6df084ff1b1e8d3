#pragma once
// The title, played once after start-up: the two intro sounds, two logos zoomed in, the credit
// line sliding down, the prompt gliding to and fro until Enter, and a rain of spiders.

#include <cstdint>

// The target height of a logo's zoom frame of width k (2 up to the logo's width W), for a logo H
// high: 2 + (k - 2) x H / W rounded to the nearest integer, halves upwards, so that the logo keeps
// its proportions. Computed exactly in integers: summed a frame at a time in binary floating
// point, H / W is not exact, and an exact half such as 36.5 (frame 47 of a 60 x 46 logo) came out
// as 36.4999... and was rounded down.
constexpr uint16_t ZoomFrameHeight(uint16_t logoWidth, uint16_t logoHeight, uint32_t frameWidth) {
  if (logoWidth == 0 || frameWidth < 2) return 2;
  const uint64_t width = logoWidth;
  const uint64_t steps = frameWidth - 2;
  // 2 + steps x H / W + 1/2, over the common denominator 2W, rounded down.
  return uint16_t((4 * width + 2 * steps * logoHeight + width) / (2 * width));
}

// The heights of a logo's zoom frames one after the other: 2 for the first, of width 2.
class ZoomHeight {
 public:
  ZoomHeight(uint16_t logoWidth, uint16_t logoHeight)
      : logoWidth_(logoWidth), logoHeight_(logoHeight) {}
  uint16_t Current() const { return ZoomFrameHeight(logoWidth_, logoHeight_, frameWidth_); }
  // To the next frame, one column wider.
  void Step() { ++frameWidth_; }

 private:
  uint16_t logoWidth_ = 0;
  uint16_t logoHeight_ = 0;
  uint32_t frameWidth_ = 2;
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
