#pragma once
// Writing pictures of the game to PNG files: a 320x200 frame of palette indices with its 6-bit
// DAC palette, or any paletted picture, enlarged by a whole factor with sharp pixels.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

struct PalettedImage {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> pixels;   // width * height palette indices, row-major
  std::span<const uint8_t> palette;  // 768 bytes of 6-bit red, green, blue
};

// Writes the picture, each pixel `scale` x `scale`, its 6-bit colours widened to 8 bits as the
// window widens them. Returns false with a reason on failure.
bool WritePng(const std::filesystem::path& path, const PalettedImage& image, int scale,
              std::string* error = nullptr);
