/*
 * Builds the legend of a character map through Add and turns map rows into palette indices through
 * TranslateRow. Both index the same 256-entry tables by character, and Add must have seen a
 * character before a row uses it.
 */
#include "tools/data_builder/pixel_legend.h"

#include "tools/data_builder/art_error.h"

namespace DataBuilder {

void PixelLegend::Add(const std::vector<std::string_view>& words, const SourceFile& file,
                      int line) {
  // Words after the third are the free description and are ignored.
  if (words.size() < 3 || words[1].size() != 1) {
    throw ArtError(file.path, line, "expected 'colour C INDEX' with C a single character");
  }
  const auto character = static_cast<unsigned char>(words[1][0]);
  // Line numbers count from 1, so 0 marks an undefined character; the index cannot, as 0 is a
  // valid colour.
  if (definedOnLine_[character] != 0) {
    throw ArtError(file.path, line,
                   std::string("character '") + words[1][0] + "' already has a colour on line " +
                       std::to_string(definedOnLine_[character]));
  }
  // ParseNumber throws before anything is stored, so a bad index leaves the character undefined.
  indexOf_[character] = ParseNumber(words[2], 0, 255, file, line, "colour index");
  definedOnLine_[character] = line;
  ++characterCount_;
}

std::vector<uint8_t> PixelLegend::TranslateRow(std::string_view row, const SourceFile& file,
                                               int line) const {
  std::vector<uint8_t> pixels;
  pixels.reserve(row.size());
  for (std::size_t column = 0; column < row.size(); ++column) {
    const auto character = static_cast<unsigned char>(row[column]);
    if (definedOnLine_[character] == 0) {
      throw ArtError(file.path, line,
                     std::string("unknown pixel character '") + row[column] + "' in column " +
                         std::to_string(column + 1) + " (not in the legend)");
    }
    pixels.push_back(static_cast<uint8_t>(indexOf_[character]));
  }
  return pixels;
}

}  // namespace DataBuilder
