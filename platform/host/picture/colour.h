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

// Component `channel` (0 red, 1 green, 2 blue) of entry `index` at 8 bits; a short palette gives
// black for the entries it lacks rather than being read past its end.
constexpr uint32_t DacColourComponent(std::span<const uint8_t> dac, std::size_t index,
                                      std::size_t channel) {
  const std::size_t at = index * 3 + channel;
  return at < dac.size() ? ExpandDacComponent(dac[at]) : 0;
}

// 256 XRGB8888 pixels from 768 DAC components (red, green, blue per entry).
inline void ExpandDacPalette(std::span<const uint8_t> dac, std::array<uint32_t, 256>& xrgb) {
  for (std::size_t index = 0; index < 256; ++index) {
    xrgb[index] = 0xFF000000u | (DacColourComponent(dac, index, 0) << 16) |
                  (DacColourComponent(dac, index, 1) << 8) | DacColourComponent(dac, index, 2);
  }
}

// 256 pixels as a browser's canvas takes them: red, green, blue and alpha bytes in memory order,
// which on the little-endian machines that run it is the word 0xAABBGGRR.
inline void ExpandDacPaletteRgba(std::span<const uint8_t> dac, std::array<uint32_t, 256>& rgba) {
  for (std::size_t index = 0; index < 256; ++index) {
    rgba[index] = 0xFF000000u | (DacColourComponent(dac, index, 2) << 16) |
                  (DacColourComponent(dac, index, 1) << 8) | DacColourComponent(dac, index, 0);
  }
}
