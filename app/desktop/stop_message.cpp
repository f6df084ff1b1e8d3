/*
 * Reduces a stopped program's console text to its message-box form, and calls for the box only if
 * something is left.
 */
#include "app/desktop/stop_message.h"

#include <vector>

bool ShowsStopInMessageBox(bool standardOutputIsTerminal, const ProgramEnding& ending) {
  return !standardOutputIsTerminal && IsStop(ending) && !StopMessageText(ending.screenText).empty();
}

std::string StopMessageText(const std::string& consoleText) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : consoleText) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // The last line has no newline to push it.
  lines.push_back(line);
  auto blank = [](const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
  };
  std::size_t first = 0;
  // The kept range excludes last: "\n A\n" gives three lines, first 1, last 2, hence " A"; all
  // blank gives an empty text.
  std::size_t last = lines.size();
  while (first < last && blank(lines[first])) ++first;
  while (last > first && blank(lines[last - 1])) --last;
  std::string text;
  for (std::size_t i = first; i < last; ++i) text += (i > first ? "\n" : "") + lines[i];
  return text;
}
