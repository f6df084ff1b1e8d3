#pragma once
// The legend of a character map: which palette index each character of the map stands for.
// Legend lines read
//   colour C INDEX  description
// where C is one printable character other than a blank.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/data_builder/source_lines.h"

namespace DataBuilder {

class PixelLegend {
 public:
  // Reads the legend line `words` (its first word is "colour"); throws ArtError when it is
  // malformed or names a character twice.
  void Add(const std::vector<std::string_view>& words, const SourceFile& file, int line);

  bool Empty() const { return characterCount_ == 0; }

  // Translates one map row into palette indices; throws ArtError naming the column of a
  // character the legend does not know.
  std::vector<uint8_t> TranslateRow(std::string_view row, const SourceFile& file, int line) const;

 private:
  std::array<int, 256> indexOf_{};  // -1 for a character without a colour
  std::array<int, 256> definedOnLine_{};
  int characterCount_ = 0;
};

}  // namespace DataBuilder
