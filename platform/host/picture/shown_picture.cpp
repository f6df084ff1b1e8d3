/*
 * Renders a frame in memory as a window of the given size would show it, bars included, and
 * returns it as packed rows of 8-bit red, green and blue.
 */
#include "platform/host/picture/shown_picture.h"

#include "platform/host/picture/colour.h"

std::vector<uint8_t> ShownPicture(std::span<const uint8_t> pixels, std::span<const uint8_t> palette,
                                  ScalingMode mode, int width, int height) {
  // Fewer than 64000 pixels would make PaintPicture paint nothing, so the caller gets an empty
  // result instead of a black picture.
  if (width <= 0 || height <= 0 || pixels.size() < std::size_t(kGameWidth) * kGameHeight) return {};
  const PictureLayout layout = LayOutPicture(mode, width, height);
  std::array<uint32_t, 256> colours{};
  ExpandDacPalette(palette, colours);
  std::vector<uint32_t> window(std::size_t(width) * std::size_t(height), 0xFF000000u);
  std::vector<uint32_t> lines;
  PaintPicture(layout, pixels, colours, window.data(), width, lines);
  PaintBars(layout, 0xFF000000u, window.data(), width);
  std::vector<uint8_t> rgb(window.size() * 3);
  // Drops the top byte of each pixel: 0xFF336699 becomes 0x33, 0x66, 0x99.
  for (std::size_t i = 0; i < window.size(); ++i) {
    rgb[i * 3] = uint8_t(window[i] >> 16);
    rgb[i * 3 + 1] = uint8_t(window[i] >> 8);
    rgb[i * 3 + 2] = uint8_t(window[i]);
  }
  return rgb;
}
