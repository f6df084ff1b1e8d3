#pragma once
// Reading the text files of the art: one line at a time, with its number, and the small helpers
// the palette, sprite and font readers share.

#include <string>
#include <string_view>
#include <vector>

namespace DataBuilder {

struct SourceLine {
  int number = 0;    // counted from 1, as editors show it
  std::string text;  // without the line end
};

struct SourceFile {
  std::string path;
  std::vector<SourceLine> lines;
};

// Reads the whole file; throws ArtError when it cannot be read.
SourceFile ReadSourceFile(const std::string& path);

// The text before a '#' comment, without leading and trailing blanks.
std::string_view StripComment(std::string_view text);

// The blank-separated words of a line.
std::vector<std::string_view> SplitWords(std::string_view text);

// The words of a line outside a character map. A line starting with '#' is a comment; a legend line
// "colour C INDEX description" and a glyph line "glyph CODE C" keep their words as they stand,
// since C may itself be '#'; on any other line text after '#' is a comment.
std::vector<std::string_view> LegendOrKeywordWords(std::string_view text);

// A whole decimal number in [minimum, maximum]; throws ArtError naming the line otherwise.
int ParseNumber(std::string_view word, int minimum, int maximum, const SourceFile& file, int line,
                std::string_view what);

}  // namespace DataBuilder
