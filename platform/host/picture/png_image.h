#pragma once
// Pictures of the display as PNG files, for screenshots, replays, golden runs and the contact
// sheet. A paletted picture (display memory and the DAC) is written as an indexed PNG: its pixels
// are the palette indices themselves and its palette the DAC's colours widened to 8 bits as the
// window widens them, so a viewer shows the frame as the window did and a reader gets back the
// very indices and 6-bit colours. Encoded by stb_image_write.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

struct PalettedImage {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> pixels;   // width * height palette indices, row-major
  std::span<const uint8_t> palette;  // 768 bytes of 6-bit red, green, blue
  // Index 0 is clear (an icon's background), not a colour, and the palette holds the colours up
  // to the highest index the picture shows, as an icon needs them.
  bool zeroClear = false;
};

// Writes the picture, each pixel `scale` x `scale`. Returns false with a reason on failure.
bool WritePng(const std::filesystem::path& path, const PalettedImage& image, int scale,
              std::string* error = nullptr);

// A picture of 8-bit red, green, blue pixels, row-major.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> pixels;  // width * height * 3 bytes
};
bool WriteRgbPng(const std::filesystem::path& path, const RgbImage& image,
                 std::string* error = nullptr);

// The same with a fourth byte for each pixel, its opacity (0 clear, 255 opaque): icons.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> pixels;  // width * height * 4 bytes
};
bool WriteRgbaPng(const std::filesystem::path& path, const RgbaImage& image,
                  std::string* error = nullptr);

// An indexed PNG read back, as WritePng writes them: the palette indices and the 6-bit colours.
struct ReadPngResult {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;  // 768 bytes, entries the file lacks are black
  std::string error;             // empty when the file was read
  bool Ok() const { return error.empty(); }
};
ReadPngResult ReadIndexedPng(const std::filesystem::path& path);
