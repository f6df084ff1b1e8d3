/*
 * Fills the palette from text lines that each set one colour index or a range, either in a single
 * colour or as a ramp between two. Each line is parsed, expanded and stored before the next, with
 * a table of line numbers as the only memory between them. Lines may come in any order, but no
 * index may be set twice, and an index that no line names keeps its initial value.
 */
#include "tools/data_builder/palette_source.h"

#include <cmath>
#include <vector>

#include "resources/resource_file_layout.h"
#include "tools/data_builder/art_error.h"
#include "tools/data_builder/source_lines.h"

namespace DataBuilder {

using ResourceFile::kMaxIntensity;
using ResourceFile::kPaletteEntries;

namespace {

// Reads three words starting at `first`. The caller has already checked for 4 or 7 words, so
// starting at 1 or 4 stays within the list.
PaletteEntry ParseEntry(const std::vector<std::string_view>& words, std::size_t first,
                        const SourceFile& file, int line) {
  PaletteEntry entry;
  entry.red = static_cast<uint8_t>(ParseNumber(words[first], 0, kMaxIntensity, file, line, "red"));
  entry.green =
      static_cast<uint8_t>(ParseNumber(words[first + 1], 0, kMaxIntensity, file, line, "green"));
  entry.blue =
      static_cast<uint8_t>(ParseNumber(words[first + 2], 0, kMaxIntensity, file, line, "blue"));
  return entry;
}

// Linear steps that meet both ends exactly. From 10 to 20 in 4 steps, step 1 is 12.5 and rounds to
// 13. The difference is a signed int, so falling ramps work too.
uint8_t Blend(uint8_t from, uint8_t to, int step, int stepCount) {
  // A range of one index, such as 5-5, has no steps and would divide by zero.
  if (stepCount == 0) return from;
  const double value = from + (to - from) * static_cast<double>(step) / stepCount;
  return static_cast<uint8_t>(std::lround(value));
}

}  // namespace

Palette ReadPaletteFile(const std::string& path) {
  const SourceFile file = ReadSourceFile(path);
  Palette palette{};
  // The line that set each index, both to detect a second setting and to quote the first; 0 means
  // not set yet.
  std::array<int, kPaletteEntries> definedOnLine{};
  for (const SourceLine& sourceLine : file.lines) {
    const std::vector<std::string_view> words = SplitWords(StripComment(sourceLine.text));
    if (words.empty()) continue;
    const int line = sourceLine.number;
    if (words.size() != 4 && words.size() != 7) {
      throw ArtError(path, line,
                     "expected 'INDEX RED GREEN BLUE' or 'FIRST-LAST RED GREEN BLUE [RED GREEN "
                     "BLUE]', found " +
                         std::to_string(words.size()) + " words");
    }
    const std::string_view indexWord = words[0];
    const std::size_t dash = indexWord.find('-');
    // Without a dash, substr takes the whole word; "16-23" gives "16" here and "23" below.
    const int first =
        ParseNumber(indexWord.substr(0, dash), 0, kPaletteEntries - 1, file, line, "colour index");
    // With `first` as the lower limit, a reversed range such as 23-16 is refused.
    const int last = dash == std::string_view::npos
                         ? first
                         : ParseNumber(indexWord.substr(dash + 1), first, kPaletteEntries - 1, file,
                                       line, "last colour index");
    // A lone index would take the first colour and silently ignore the second.
    if (dash == std::string_view::npos && words.size() == 7) {
      throw ArtError(path, line, "a ramp needs a range of indices, FIRST-LAST");
    }
    const PaletteEntry from = ParseEntry(words, 1, file, line);
    // With one colour both ends are equal, so the same blending gives a flat fill.
    const PaletteEntry to = words.size() == 7 ? ParseEntry(words, 4, file, line) : from;
    for (int index = first; index <= last; ++index) {
      // Checked for each index, so ranges that overlap only partly are caught as well.
      if (definedOnLine[index] != 0) {
        throw ArtError(path, line,
                       "colour " + std::to_string(index) + " is already set on line " +
                           std::to_string(definedOnLine[index]));
      }
      definedOnLine[index] = line;
      const int step = index - first;
      // One less than the number of colours, so that the last index gets the full end colour:
      // 16-19 runs through steps 0 to 3 of 3.
      const int stepCount = last - first;
      palette[index] = PaletteEntry{Blend(from.red, to.red, step, stepCount),
                                    Blend(from.green, to.green, step, stepCount),
                                    Blend(from.blue, to.blue, step, stepCount)};
    }
  }
  return palette;
}

}  // namespace DataBuilder
