/*
 * Builds the addresses and request bodies for the world server and turns its answers into checked
 * values, all as text in and text out, with no network call. An answer goes through ParseJson,
 * which doesn't throw, then through field readers that check type and length, and ends as either a
 * value or an error in a WorldAnswer. The table's texts and the reasons for a refusal pass
 * TerminalSafe before anyone sees them. Replay ids from answers must pass IsReplayId, since
 * ReplayFileUrl puts them into an address as they are.
 */
#include "replay/world/world_api.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "replay/replay_format.h"

namespace {

using Json = nlohmann::json;

constexpr std::size_t kLongestUrl = 2000;
constexpr std::size_t kLongestReason = 300;
// In characters; the reader allows four bytes for each, so 256 bytes of UTF-8.
constexpr std::size_t kLongestName = 64;
constexpr std::size_t kLongestField = 64;
constexpr std::size_t kMostEntries = 1000;

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The JSON of a body, or a discarded value when it is none.
Json ParseJson(std::string_view body) {
  return Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
}

// A field that is a string of at most `longest` bytes.
std::optional<std::string> StringField(const Json& object, const char* name, std::size_t longest) {
  const auto field = object.find(name);
  if (field == object.end() || !field->is_string()) return std::nullopt;
  std::string text = field->get<std::string>();
  // Too long counts as missing and is not cut, since a shortened ticket or id would be a different
  // one.
  if (text.size() > longest) return std::nullopt;
  return text;
}

// A field that is a string, or a whole number given as one (an id, a date).
std::optional<std::string> TextOrNumberField(const Json& object, const char* name) {
  const auto field = object.find(name);
  if (field == object.end()) return std::nullopt;
  // Unsigned is asked first because is_number_integer is true for it as well, and
  // 18446744073709551615 read as int64_t would come out as "-1". Fractions and booleans give
  // nothing.
  if (field->is_number_unsigned()) return std::to_string(field->get<uint64_t>());
  if (field->is_number_integer()) return std::to_string(field->get<int64_t>());
  if (field->is_string()) return StringField(object, name, kLongestField);
  return std::nullopt;
}

// One code point of UTF-8 at `at`, its length in `length`; nothing for a broken sequence, an
// overlong form or a surrogate.
std::optional<uint32_t> DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
  // `at` must lie inside the text: the first byte is read before any length check.
  const auto byte = [&](std::size_t i) { return uint8_t(text[at + i]); };
  const uint8_t first = byte(0);
  uint32_t point = 0;
  if (first < 0x80) {
    length = 1;
    return first;
  }
  // C0 and C1 could only begin overlong forms, and leads above F4 only points past 0x10FFFF, so
  // neither has a branch.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    point = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    point = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    point = first & 0x07;
  } else {
    // A broken sequence reports length 1, so that the caller steps over one byte and tries again
    // at the next.
    length = 1;
    return std::nullopt;
  }
  if (at + length > text.size()) {
    length = 1;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      length = 1;
      return std::nullopt;
    }
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    point = point << 6 | (byte(i) & 0x3F);
  }
  // E0 80 AF, for one, decodes to 0x2F, which fits in a single byte, and is refused.
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
    length = 1;
    return std::nullopt;
  }
  return point;
}

// Whether an http(s) address names a server: "http://", "http:///x" and "http://:80" do not.
bool NamesAServer(std::string_view url) {
  // Callers check the scheme first, so "//" is there to be found. With no end found, substr takes
  // the rest of the address.
  const std::size_t hostAt = url.find("//") + 2;
  const std::size_t hostEnd = url.find_first_of("/?#", hostAt);
  const std::string_view host = url.substr(hostAt, hostEnd - hostAt);
  return !host.empty() && host.front() != ':';
}

}  // namespace

std::optional<std::string> WorldUrlProblem(std::string_view url) {
  if (!StartsWith(url, "http://") && !StartsWith(url, "https://")) {
    return std::string("must be a web address that begins with http:// or https://");
  }
  if (url.size() > kLongestUrl) return std::string("is longer than 2000 characters");
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      return std::string("must not hold blanks, control characters or non-ASCII letters");
    }
  }
  if (!NamesAServer(url)) return std::string("names no server");
  // The API's paths are added at the end of this address, and after a "?" or "#" they would no
  // longer be part of the path.
  if (url.find_first_of("?#") != std::string_view::npos) {
    return std::string("must not have a query or a fragment");
  }
  return std::nullopt;
}

// Takes off all slashes at the end, so that the paths added, which begin with one, don't double
// it.
std::string WorldBase(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

// The address is the same for both seeds; the choice travels in TicketRequestBody.
std::string TicketUrl(std::string_view base, WorldSeed /*seed*/) {
  return std::string(base) + "/api/v1/runs";
}

std::string TicketRequestBody(WorldSeed seed) {
  return Json{{"seed", seed == WorldSeed::kToday ? "today" : "fresh"}}.dump();
}

std::string ReplaysUrl(std::string_view base) { return std::string(base) + "/api/v1/replays"; }

std::string TableUrl(std::string_view base, bool today) {
  return std::string(base) + "/api/v1/table" + (today ? "?day=today" : "");
}

// The id is not escaped, so it must have passed IsReplayId.
std::string ReplayFileUrl(std::string_view base, std::string_view replayId) {
  return std::string(base) + "/api/v1/replays/" + std::string(replayId) + "/file";
}

WorldAnswer<WorldTicket> ParseTicketAnswer(std::string_view body) {
  WorldAnswer<WorldTicket> answer;
  const Json json = ParseJson(body);
  if (!json.is_object()) {
    answer.error = "the server's ticket is not a JSON object";
    return answer;
  }
  WorldTicket ticket;
  const std::optional<std::string> text = StringField(json, "ticket", kTicketMaxLength);
  // StringField has already turned away a ticket longer than a replay holds, so that case ends
  // here as a missing one.
  if (!text || text->empty() || !IsTicketText(*text)) {
    answer.error = "the server's ticket is not one a replay can carry";
    return answer;
  }
  ticket.ticket = *text;
  const auto seed = json.find("seed");
  // The type is tested before get, which throws on a value that is no number. A number too big for
  // int64_t turns negative and is refused too.
  if (seed == json.end() || !seed->is_number_integer() || seed->get<int64_t>() < 0 ||
      seed->get<int64_t>() > 8639999) {
    answer.error = "the server's seed is not a time of day (0 to 8639999)";
    return answer;
  }
  ticket.seed = uint32_t(seed->get<int64_t>());
  const std::optional<std::string> data = StringField(json, "data", 16);
  // The digits are checked here because stoull alone would also take a sign, blanks or "0x".
  // Sixteen hexadecimal digits fill 64 bits exactly, so it can't overflow below.
  if (!data || data->size() != 16 ||
      data->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    answer.error = "the server's data file hash is not 16 hexadecimal digits";
    return answer;
  }
  ticket.dataFileHash = std::stoull(*data, nullptr, 16);
  // The one optional field: missing or of another type, it is left empty and the ticket still
  // counts.
  ticket.issued = TextOrNumberField(json, "issued").value_or("");
  answer.value = std::move(ticket);
  return answer;
}

WorldAnswer<std::string> ParseStoredAnswer(std::string_view body) {
  WorldAnswer<std::string> answer;
  const Json json = ParseJson(body);
  const std::optional<std::string> id =
      json.is_object() ? TextOrNumberField(json, "id") : std::nullopt;
  if (!id || !IsReplayId(*id)) {
    answer.error = "the server stored the replay but gave no id it can be found by";
    return answer;
  }
  answer.value = *id;
  return answer;
}

WorldAnswer<std::vector<WorldTableEntry>> ParseTableAnswer(std::string_view body) {
  WorldAnswer<std::vector<WorldTableEntry>> answer;
  const Json json = ParseJson(body);
  // `find` is only asked of an object; for anything else the test below stops before it looks at
  // `entries`.
  const auto entries = json.is_object() ? json.find("entries") : json.end();
  if (!json.is_object() || entries == json.end() || !entries->is_array()) {
    answer.error = "the server's table is not a JSON object with a list of entries";
    return answer;
  }
  std::vector<WorldTableEntry> table;
  for (const Json& item : *entries) {
    // Entries past the first 1000 are dropped, and the table still counts as good.
    if (table.size() == kMostEntries) break;
    // One bad entry doesn't cost the whole table: a non-object is skipped, and an object with bad
    // fields keeps its row with those left empty.
    if (!item.is_object()) continue;
    WorldTableEntry entry;
    const auto rank = item.find("rank");
    if (rank != item.end() && rank->is_number_integer()) {
      const int64_t value = rank->get<int64_t>();
      // The range is checked before the cast, which could otherwise cut a large value to a wrong
      // rank; 0 stands for none that can be used.
      entry.rank = value < 0 || value > 1'000'000 ? 0 : int(value);
    }
    entry.name = TerminalSafe(StringField(item, "name", 4 * kLongestName).value_or(""));
    entry.time = TerminalSafe(StringField(item, "time", kLongestField).value_or(""));
    entry.date = TerminalSafe(TextOrNumberField(item, "date").value_or(""));
    const std::string replay = TextOrNumberField(item, "replay").value_or("");
    entry.replay = IsReplayId(replay) ? replay : "";
    table.push_back(std::move(entry));
  }
  answer.value = std::move(table);
  return answer;
}

std::string RefusalReason(std::string_view body) {
  const Json json = ParseJson(body);
  std::string reason;
  if (json.is_object()) {
    // {"error": CODE, "reason": TEXT, "line": N}: the text for people, the code after it.
    const std::optional<std::string> code = StringField(json, "error", 64);
    reason =
        StringField(json, "reason", 4096).value_or(StringField(json, "message", 4096).value_or(""));
    const auto line = json.find("line");
    if (line != json.end() && line->is_number_unsigned()) {
      reason = "line " + std::to_string(line->get<uint64_t>()) + ": " + reason;
    }
    if (code && !code->empty()) reason = reason.empty() ? *code : reason + " (" + *code + ")";
  } else {
    // Any body that isn't a JSON object, such as a web server's HTML error page, is shown as it
    // came, from its start.
    reason = std::string(body.substr(0, 4096));
  }
  std::string line;
  // This has to come before TerminalSafe, which would turn line breaks and tabs into replacement
  // characters.
  for (const char c : reason) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  line = TerminalSafe(line);
  if (line.size() > kLongestReason) {
    // Counted in bytes, the dots not included. If byte 300 is the second of a character that began
    // at 299, the cut moves back to 299.
    std::size_t cut = kLongestReason;
    while (cut > 0 && (uint8_t(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    line = line.substr(0, cut) + "...";
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Replaces control characters, DEL and 0x80 to 0x9F included, and each broken byte by U+FFFD. An
// escape sequence such as ESC [31m then shows as plain text instead of changing the terminal's
// colour.
std::string TerminalSafe(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string safe;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const std::optional<uint32_t> point = DecodeUtf8(text, at, length);
    const bool control = point && (*point < 0x20 || (*point >= 0x7F && *point < 0xA0));
    if (!point || control) {
      safe += kReplacement;
    } else {
      safe += text.substr(at, length);
    }
    at += length;
  }
  return safe;
}

// Counts the bytes that begin a character, so a two-byte letter counts once. These are code
// points, not columns on the screen, and broken text gives no exact count.
std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (uint8_t(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

bool IsReplayId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    // The cast matters: isalnum is undefined for a negative char. With no slash, dot or percent
    // sign let through, an id stays a single part of a path.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

// Takes a page address with a watch= parameter, a replay's API address, any other web address,
// which comes back unchanged, or a bare id, which needs `worldBase`.
std::optional<std::string> ReplayUrlFor(std::string_view given, std::string_view worldBase) {
  if (StartsWith(given, "http://") || StartsWith(given, "https://")) {
    for (const char c : given) {
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
        return std::nullopt;
      }
    }
    if (!NamesAServer(given)) return std::nullopt;
    const std::size_t query = given.find('?');
    if (query != std::string_view::npos) {
      const std::string_view parameters = given.substr(query + 1);
      std::size_t at = 0;
      while (at <= parameters.size()) {
        // Without a further "&" find gives npos, and min makes that the end; `at` then passes the
        // size and the loop stops.
        const std::size_t end = std::min(parameters.find('&', at), parameters.size());
        const std::string_view pair = parameters.substr(at, end - at);
        if (StartsWith(pair, "watch=") && IsReplayId(pair.substr(6))) {
          const std::string_view page = given.substr(0, query);
          const std::size_t slash = page.rfind('/');
          const std::size_t hostAt = page.find("//") + 2;
          // The page host/game/ with watch=ab12 gives the folder host/game and so
          // host/game/api/v1/replays/ab12/file. When the last slash is one of the scheme's own,
          // the page has no path and is kept whole.
          const std::string_view folder = slash < hostAt ? page : page.substr(0, slash);
          return ReplayFileUrl(WorldBase(folder), pair.substr(6));
        }
        at = end + 1;
      }
      // An address with a query but no usable watch= is taken as it is; the API form below is not
      // tried.
      return std::string(given);
    }
    constexpr std::string_view kReplays = "/api/v1/replays/";
    const std::size_t replays = given.rfind(kReplays);
    if (replays != std::string_view::npos) {
      // An address ending in the id gets its "/file" added. One that has it already leaves
      // "ab12/file", which is no id, and is returned unchanged.
      const std::string_view id = given.substr(replays + kReplays.size());
      if (IsReplayId(id)) return ReplayFileUrl(given.substr(0, replays), id);
    }
    return std::string(given);
  }
  if (IsReplayId(given) && !worldBase.empty()) return ReplayFileUrl(worldBase, given);
  return std::nullopt;
}
