#pragma once
// Small data files made in code for the loader tests and the fuzzer's seeds: sprite records, font
// records and whole SPINDRP.DAT files of the game's layout.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A sprite record: width and height words, the pixels, five filler bytes.
struct SpriteSpec {
  uint16_t width = 0;
  uint16_t height = 0;
  Bytes pixels;  // width * height, row-major
  std::array<uint8_t, 5> filler{0xF1, 0xF2, 0xF3, 0xF4, 0xF5};
};
Bytes SpriteRecord(const SpriteSpec& sprite);
// A sprite whose pixel (column, row) is pixel(column, row).
SpriteSpec MakeSprite(uint16_t width, uint16_t height,
                      const std::function<uint8_t(int column, int row)>& pixel);

// A font record: 36 header bytes, the size tag (its length byte and characters) and 93 glyphs of
// width x height bytes, column by column.
struct FontSpec {
  std::string tag = "05x05";
  uint8_t tagLength = 5;  // the tag's length byte as stored
  int width = 5;
  int height = 5;
  // The pixel at (column, row) of the glyph of `code` (32 to 124).
  std::function<uint8_t(int code, int column, int row)> pixel = [](int code, int, int) {
    return uint8_t(code);
  };
  std::array<uint8_t, 36> header{};
};
Bytes FontRecord(const FontSpec& font);
// A font of one of the nine sizes, "08x10" and so on, with the given pixels.
FontSpec FontOfSize(const std::string& tag,
                    std::function<uint8_t(int code, int column, int row)> pixel = nullptr);

// A whole data file of the game's layout.
struct DataFileSpec {
  std::array<uint8_t, 41> front{};
  Bytes palette;                    // 768 bytes
  std::vector<SpriteSpec> sprites;  // 11 for the game
  FontSpec firstFont;
  FontSpec secondFont;
  Bytes gap;         // bytes between the second font and the sample area, which nothing reads
  Bytes sampleArea;  // 29500 bytes
};
// Eleven small sprites of different sizes, a 5x5 and an 8x10 font, recognisable sample bytes.
DataFileSpec DefaultDataFile();
Bytes DataFileBytes(const DataFileSpec& file);
