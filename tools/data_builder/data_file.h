#pragma once
// SPINDRP.DAT, put together from the art: the header text, the palette, the eleven sprite records,
// the small and the large font records, and the four sounds at the end of the file.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/data_builder/font_source.h"
#include "tools/data_builder/palette_source.h"
#include "tools/data_builder/sound_synthesis.h"
#include "tools/data_builder/sprite_source.h"

constexpr int kHeaderTextBytes = 41;
constexpr int kPaletteOffset = kHeaderTextBytes;
constexpr int kPaletteBytes = kPaletteEntryCount * 3;
constexpr int kFirstSpriteOffset = kPaletteOffset + kPaletteBytes;
constexpr int kSpriteFillerBytes = 5;
constexpr int kFontHeaderBytes = 36;
constexpr int kFontTagBytes = 6;
constexpr int kSampleAreaBytes = 29500;

// The game finds the large font 2367 bytes after the small one: the small font is 5x5.
constexpr const char* kSmallFontTag = "05x05";

struct GameArt {
  Palette palette{};
  std::vector<SpriteArt> sprites;  // slots 0 to 10
  FontArt smallFont;               // font slot 1
  FontArt largeFont;               // font slot 2
  std::vector<SampleSound> samples;
};

// Reads ASSETS/palette.txt, ASSETS/sprites/*.txt, ASSETS/fonts/small.txt and
// ASSETS/fonts/large.txt and makes the sounds; throws ArtError on bad art.
GameArt LoadGameArt(const std::string& assetsFolder);

std::vector<uint8_t> BuildDataFile(const GameArt& art);

// Writes the bytes; throws std::runtime_error when the file cannot be written.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
