/*
 * Builds the whole table page as one string: head and styles, the links between tables, then one
 * row for each entry or a line saying there are none. The heading and each row's name and time
 * pass through HtmlEscaped on their way in. The rows are shown in the order given, with the rank
 * they carry.
 */
#include "server/table_page.h"

#include "server/tickets.h"

// One pass over the input, so the & of an entity just written is not escaped again: "a<b" gives
// "a&lt;b". Bytes of UTF-8 letters go through unchanged, since the five characters are all ASCII.
std::string HtmlEscaped(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string TablePage(const std::vector<TableRow>& rows, const std::string& day,
                      const std::string& today, bool servesGamePage) {
  // For 2026-12-24 this gives "Today's table, 2026-12-24" on that day and "The table of
  // 2026-12-24" on another.
  const std::string heading =
      day.empty() ? "The world table" : (day == today ? "Today's table, " : "The table of ") + day;
  // An empty day marks the first link as shown and today's day the second; an older day marks
  // neither.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Spindropper: " +
      HtmlEscaped(heading) +
      "</title>\n<style>\n"
      "body { font-family: sans-serif; margin: 2em auto; max-width: 44em; padding: 0 1em; }\n"
      "table { border-collapse: collapse; width: 100%; }\n"
      "th, td { padding: 0.3em 0.6em; text-align: left; border-bottom: 1px solid #ccc; }\n"
      ".rank, .time { font-variant-numeric: tabular-nums; text-align: right; }\n"
      "nav a { margin-right: 1em; }\n"
      "nav a.shown { font-weight: bold; text-decoration: none; color: inherit; }\n"
      "</style>\n</head>\n<body>\n<h1>Spindropper: " +
      HtmlEscaped(heading) + "</h1>\n<nav><a href=\"/table\"" +
      (day.empty() ? " class=\"shown\"" : "") + ">All time</a><a href=\"/table?day=today\"" +
      (day == today ? " class=\"shown\"" : "") + ">Today, " + today + " (UTC)</a>" +
      (servesGamePage ? "<a href=\"/\">Play</a>" : "") +
      "</nav>\n<p>Every time here was played again by the server from its replay: the game "
      "itself reached it.</p>\n";
  if (rows.empty()) {
    page += "<p>No entries yet.</p>\n";
  } else {
    page +=
        "<table>\n<thead><tr><th class=\"rank\">Rank</th><th>Name</th><th class=\"time\">Time"
        "</th><th>Played (UTC)</th><th>Replay</th></tr></thead>\n<tbody>\n";
    for (const TableRow& row : rows) {
      const std::string file = "/api/v1/replays/" + row.replayId + "/file";
      const std::string watch = servesGamePage ? "/?watch=" + row.replayId : file;
      // The first 16 characters of "2026-12-24T10:15:30.123Z" are "2026-12-24T10:15", and position
      // 10 is the T that becomes a space. A change to UtcTimeText's layout would break this cut.
      std::string played = UtcTimeText(row.playedMs).substr(0, 16);
      played[10] = ' ';
      page += "<tr><td class=\"rank\">" + std::to_string(row.rank) + "</td><td>" +
              HtmlEscaped(row.name) + "</td><td class=\"time\">" + HtmlEscaped(row.time) +
              "</td><td>" + played + "</td><td><a href=\"" + watch + "\">watch</a>" +
              (servesGamePage ? " <a href=\"" + file + "\">file</a>" : "") + "</td></tr>\n";
    }
    page += "</tbody>\n</table>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}
