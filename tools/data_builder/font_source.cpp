/*
 * Parses a character-map font line by line into a FontArt, stopping at the first mistake with an
 * ArtError. Keyword lines drive the outer loop, and a glyph line hands the shared line index to an
 * inner loop that consumes the pixel rows below it. The size and at least one colour must come
 * before the first glyph, since rows are measured and translated with them, while the slot line
 * may stand anywhere between glyphs. Glyphs are appended without their codes, so they must come in
 * unbroken code order for FontArt::Pixel to find them.
 */
#include "tools/data_builder/font_source.h"

#include <array>

#include "tools/data_builder/art_error.h"
#include "tools/data_builder/pixel_legend.h"
#include "tools/data_builder/source_lines.h"

namespace DataBuilder {

namespace {

// The cell sizes the game's font loader knows.
constexpr std::array<const char*, 9> kSizeTags = {"04x04", "05x05", "08x08", "08x10", "10x10",
                                                  "13x13", "16x16", "18x18", "20x20"};

bool IsKnownSizeTag(std::string_view tag) {
  for (const char* known : kSizeTags) {
    if (tag == known) return true;
  }
  return false;
}

// The character repeats what the code already says, so a glyph placed under the wrong number is
// noticed: code 33 accepts only "!". A blank would vanish when the line is split into words, hence
// "space" for code 32.
void CheckGlyphCharacter(std::string_view written, int code, const SourceFile& file, int line) {
  const bool matches = code == ' ' ? written == "space"
                                   : written.size() == 1 && written[0] == static_cast<char>(code);
  if (!matches) {
    const std::string expected = code == ' ' ? "space" : std::string(1, static_cast<char>(code));
    throw ArtError(file.path, line,
                   "glyph " + std::to_string(code) + " is written '" + std::string(written) +
                       "', expected '" + expected + "'");
  }
}

}  // namespace

FontArt ReadFontFile(const std::string& path) {
  const SourceFile file = ReadSourceFile(path);
  FontArt font;
  font.path = path;
  PixelLegend legend;
  int glyphsRead = 0;
  std::size_t index = 0;
  while (index < file.lines.size()) {
    const SourceLine& sourceLine = file.lines[index];
    // Advanced before the line is examined, so that a skipped line cannot repeat and a glyph's
    // rows start right at the index.
    ++index;
    const std::vector<std::string_view> words = LegendOrKeywordWords(sourceLine.text);
    if (words.empty()) continue;
    const int line = sourceLine.number;
    if (words[0] == "slot" && words.size() == 2) {
      font.slot = ParseNumber(words[1], 1, 4, file, line, "font slot");
    } else if (words[0] == "size" && words.size() == 2) {
      // Accepting only the exact tags guarantees five characters with digits in the places read
      // below.
      if (!IsKnownSizeTag(words[1])) {
        throw ArtError(path, line,
                       "size '" + std::string(words[1]) +
                           "' is none of 04x04 05x05 08x08 08x10 10x10 13x13 16x16 18x18 20x20");
      }
      font.sizeTag = std::string(words[1]);
      // "08x10" gives 0 * 10 + 8 = 8 pixels of width and 1 * 10 + 0 = 10 of height.
      font.cellWidth = (font.sizeTag[0] - '0') * 10 + (font.sizeTag[1] - '0');
      font.cellHeight = (font.sizeTag[3] - '0') * 10 + (font.sizeTag[4] - '0');
    } else if (words[0] == "colour") {
      legend.Add(words, file, line);
    } else if (words[0] == "glyph") {
      // A width of 0 means that no size line has been read, as each known tag gives a larger one.
      if (font.cellWidth == 0) throw ArtError(path, line, "a glyph before the 'size' line");
      if (legend.Empty()) throw ArtError(path, line, "a glyph before any 'colour' line");
      if (words.size() != 3) {
        throw ArtError(path, line, "expected 'glyph CODE CHARACTER'");
      }
      const int code = ParseNumber(words[1], 0, 255, file, line, "glyph code");
      const int expectedCode = kFirstGlyphCode + glyphsRead;
      // Tested before the order: after 93 glyphs the expected code would be 125, and the order
      // message would ask for a glyph beyond the last.
      if (glyphsRead == kGlyphCount) {
        throw ArtError(path, line,
                       "wrong glyph count: more than " + std::to_string(kGlyphCount) +
                           " glyphs, the last is code " + std::to_string(kLastGlyphCode));
      }
      if (code != expectedCode) {
        throw ArtError(path, line,
                       "glyph " + std::to_string(code) + " out of order, expected glyph " +
                           std::to_string(expectedCode));
      }
      CheckGlyphCharacter(words[2], code, file, line);
      // Moves the outer index along with the row, leaving it on the first line after the glyph.
      // Rows bypass the keyword parsing, so a '#' here is a pixel and does not start a comment.
      for (int row = 0; row < font.cellHeight; ++row, ++index) {
        // The file ended inside the glyph, so there is no row to point at and the error names the
        // glyph's own line.
        if (index >= file.lines.size()) {
          throw ArtError(path, line,
                         "glyph " + std::to_string(code) + " has " + std::to_string(row) +
                             " rows, the cell is " + std::to_string(font.cellHeight) + " high");
        }
        const SourceLine& rowLine = file.lines[index];
        // Rows are neither padded nor cut. All pixels lie in one run, and a single missing one
        // would shift everything after it.
        if (static_cast<int>(rowLine.text.size()) != font.cellWidth) {
          throw ArtError(path, rowLine.number,
                         "row is " + std::to_string(rowLine.text.size()) +
                             " pixels long, the cell is " + std::to_string(font.cellWidth) +
                             " wide");
        }
        const std::vector<uint8_t> pixels = legend.TranslateRow(rowLine.text, file, rowLine.number);
        font.pixels.insert(font.pixels.end(), pixels.begin(), pixels.end());
      }
      ++glyphsRead;
    } else {
      throw ArtError(path, line,
                     "expected 'slot N', 'size WWxHH', 'colour C INDEX' or 'glyph CODE "
                     "CHARACTER', found '" +
                         std::string(words[0]) + "'");
    }
  }
  // Slot 0 lies outside the accepted 1 to 4 and so marks a missing line. This can be decided only
  // after the last line.
  if (font.slot == 0) throw ArtError(path, 0, "no 'slot N' line");
  // Only too few glyphs can get here, as a surplus one is refused in the loop. A file without a
  // size line also ends here, with a count of 0.
  if (glyphsRead != kGlyphCount) {
    throw ArtError(path, 0,
                   "wrong glyph count: " + std::to_string(glyphsRead) + " glyphs, expected " +
                       std::to_string(kGlyphCount) + " (codes 32 to 124)");
  }
  return font;
}

}  // namespace DataBuilder
