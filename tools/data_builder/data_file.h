#pragma once
// SPINDRP.DAT, put together from the art: the header text, the palette, the eleven sprite records,
// the small and the large font records, and the four sounds at the end of the file, laid out as
// resources/resource_file_layout.h says, the header the game's loader reads by.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/data_builder/font_source.h"
#include "tools/data_builder/palette_source.h"
#include "tools/data_builder/sound_synthesis.h"
#include "tools/data_builder/sprite_source.h"

namespace DataBuilder {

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

}  // namespace DataBuilder
