/*
 * Reads an art source file into numbered lines and offers the steps that take a line apart:
 * dropping comments, splitting into words and parsing numbers. The words are views into the
 * caller's text, which must outlive them. Failures are thrown as ArtError with the file's path.
 */
#include "tools/data_builder/source_lines.h"

#include <charconv>
#include <fstream>

#include "tools/data_builder/art_error.h"

namespace DataBuilder {

SourceFile ReadSourceFile(const std::string& path) {
  // Binary mode keeps line ends as they are, so the '\r' of a CRLF file is removed by hand below.
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw ArtError(path, 0, "cannot be read");
  SourceFile file;
  file.path = path;
  std::string text;
  int number = 0;
  while (std::getline(stream, text)) {
    // Blank lines are counted and kept too, so reported numbers match an editor's.
    ++number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    file.lines.push_back(SourceLine{number, text});
  }
  return file;
}

std::string_view StripComment(std::string_view text) {
  const std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) text = text.substr(0, hash);
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", position);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    position = end;
  }
  return words;
}

std::vector<std::string_view> LegendOrKeywordWords(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos || text[first] == '#') return {};
  std::vector<std::string_view> words = SplitWords(text);
  // Here '#' may be the character being defined, as in "colour # 7", so the comment is not cut
  // off. The first word exists because blank lines have already returned.
  if (words[0] == "colour" || words[0] == "glyph") return words;
  return SplitWords(StripComment(text));
}

int ParseNumber(std::string_view word, int minimum, int maximum, const SourceFile& file, int line,
                std::string_view what) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Requiring the whole word to be consumed rejects "12x"; a number too large for int also ends
  // here.
  if (error != std::errc() || end != word.data() + word.size()) {
    throw ArtError(file.path, line,
                   std::string(what) + " '" + std::string(word) + "' is not a whole number");
  }
  if (value < minimum || value > maximum) {
    throw ArtError(file.path, line,
                   std::string(what) + " " + std::to_string(value) + " is outside " +
                       std::to_string(minimum) + " to " + std::to_string(maximum));
  }
  return value;
}

}  // namespace DataBuilder
