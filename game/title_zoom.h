#pragma once
// The sizes of the title's logo zooms: each frame one column wider than the one before, its height
// following the logo's proportions. Apart from the title, so that the data builder can check the
// art against the very same rule.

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
