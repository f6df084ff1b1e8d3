#pragma once
// The game's 256 colours, read from the palette file of the art.
//
// One entry or one range of entries a line:
//   INDEX  RED GREEN BLUE                     one colour
//   FIRST-LAST  RED GREEN BLUE                the same colour for the whole range
//   FIRST-LAST  RED GREEN BLUE  RED GREEN BLUE  a ramp from the first colour to the last
// Components are the adapter's 6-bit intensities, 0 to 63. Text after '#' is a comment. Entries
// that no line names are black; naming an entry twice is an error.

#include <array>
#include <cstdint>
#include <string>

struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

constexpr int kPaletteEntryCount = 256;
constexpr int kMaxIntensity = 63;

using Palette = std::array<PaletteEntry, kPaletteEntryCount>;

Palette ReadPaletteFile(const std::string& path);
