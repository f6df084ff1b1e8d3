#pragma once
// The two fonts of the game, each read from a character-map file of the art:
//
//   slot 1
//   size 05x05
//   colour . 0
//   colour # 1
//   glyph 32 space
//   .....              (one row per line, as many lines as the cell is high)
//   glyph 33 !
//   ..#..
//
// The 93 glyphs of the character codes 32 to 124 come in code order, each after its "glyph CODE
// CHARACTER" line (the character is written "space" for code 32). Outside a glyph's rows, lines
// starting with '#' are comments.

#include <cstdint>
#include <string>
#include <vector>

#include "resources/resource_file_layout.h"

namespace DataBuilder {

using ResourceFile::kFirstGlyphCode;
using ResourceFile::kGlyphCount;
using ResourceFile::kLastGlyphCode;

struct FontArt {
  int slot = 0;
  std::string sizeTag;  // "05x05": two digits of the cell width, 'x', two of its height
  int cellWidth = 0;
  int cellHeight = 0;
  // kGlyphCount glyphs, each cellWidth * cellHeight palette indices, row-major inside the glyph
  // (the data file stores them column by column).
  std::vector<uint8_t> pixels;
  std::string path;

  uint8_t Pixel(int code, int column, int row) const {
    return pixels[static_cast<std::size_t>(
        ((code - kFirstGlyphCode) * cellHeight + row) * cellWidth + column)];
  }
};

FontArt ReadFontFile(const std::string& path);

}  // namespace DataBuilder
