#pragma once
// The DAC's 6-bit components as the 8-bit colours of a modern display. The top two bits are
// repeated at the bottom, so 0 stays 0, 63 becomes 255 and the steps in between stay even.

#include <array>
#include <cstdint>
#include <span>

constexpr uint8_t ExpandDacComponent(uint8_t sixBits) {
  const auto value = uint8_t(sixBits & 0x3F);
  return uint8_t((value << 2) | (value >> 4));
}

// 256 XRGB8888 pixels from 768 DAC components (red, green, blue per entry).
inline void ExpandDacPalette(std::span<const uint8_t> dac, std::array<uint32_t, 256>& xrgb) {
  for (std::size_t index = 0; index < 256; ++index) {
    const std::size_t at = index * 3;
    const uint32_t red = at + 0 < dac.size() ? ExpandDacComponent(dac[at + 0]) : 0;
    const uint32_t green = at + 1 < dac.size() ? ExpandDacComponent(dac[at + 1]) : 0;
    const uint32_t blue = at + 2 < dac.size() ? ExpandDacComponent(dac[at + 2]) : 0;
    xrgb[index] = 0xFF000000u | (red << 16) | (green << 8) | blue;
  }
}
