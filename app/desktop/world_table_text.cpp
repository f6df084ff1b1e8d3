#include "app/desktop/world_table_text.h"

#include <algorithm>

namespace {

// The text and blanks after it to fill `columns` characters (not bytes: a name is UTF-8).
std::string Padded(const std::string& text, std::size_t columns) {
  const std::size_t length = Utf8Length(text);
  return text + std::string(columns > length ? columns - length : 0, ' ');
}

}  // namespace

std::string WorldTableText(const std::string& heading,
                           const std::vector<WorldTableEntry>& entries) {
  std::string text = heading + "\n";
  if (entries.empty()) return text + "  (no entries yet)\n";
  std::size_t nameColumns = 10;  // the game's names are ten characters long
  for (const WorldTableEntry& entry : entries) {
    nameColumns = std::max(nameColumns, Utf8Length(entry.name));
  }
  for (const WorldTableEntry& entry : entries) {
    const std::string rank = entry.rank > 0 ? std::to_string(entry.rank) : "-";
    std::string line = std::string(rank.size() < 4 ? 4 - rank.size() : 0, ' ') + rank + "  " +
                       Padded(entry.name, nameColumns) + "  " + Padded(entry.time, 8) + "  " +
                       Padded(entry.date, 10);
    if (!entry.replay.empty()) line += "  replay " + entry.replay;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}
