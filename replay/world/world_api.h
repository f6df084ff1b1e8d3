#pragma once
// The world table's API as a player's program sees it: the addresses of its calls under a
// server's URL and what their answers hold, read from JSON. Everything a server answers is taken
// as untrusted: a field of the wrong type, a ticket that is not one, a name with terminal control
// codes in it never reach the game, the replay or the terminal as they came.
//
//   POST /api/v1/runs               201 {"ticket": T, "seed": N, "data": HASH, "issued": ...}
//   POST /api/v1/replays            202 {"id": ID}     (text/plain: the replay, ticket on line 1)
//   GET  /api/v1/replays/ID/file    the replay itself
//   GET  /api/v1/table[?day=today]  {"entries": [{"rank", "name", "time", "date", "replay"}]}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What is wrong with a world table's URL as a player gives it ("http://HOST[:PORT][/PATH]" or
// https), or nothing when it is one.
std::optional<std::string> WorldUrlProblem(std::string_view url);
// The URL without the slashes at its end: the API's paths go after it.
std::string WorldBase(std::string_view url);

// Which seed a ticket asks for: a fresh one, or today's, which every player of the day shares.
enum class WorldSeed : uint8_t { kFresh, kToday };

// The addresses of the calls under a server's base.
std::string TicketUrl(std::string_view base, WorldSeed seed);
std::string ReplaysUrl(std::string_view base);
std::string TableUrl(std::string_view base, bool today);
std::string ReplayFileUrl(std::string_view base, std::string_view replayId);
// The body of the ticket's request.
std::string TicketRequestBody(WorldSeed seed);

// A server's ticket: the signed text the replay's first line carries, the seed the game starts
// from (the virtual time of day, hundredths of a second after midnight) and the hash of the data
// file the server plays replays with.
struct WorldTicket {
  std::string ticket;
  uint32_t seed = 0;
  uint64_t dataFileHash = 0;
  std::string issued;  // as the server gave it
};

// An answer read, or why it could not be.
template <typename T>
struct WorldAnswer {
  std::optional<T> value;
  std::string error;
};

WorldAnswer<WorldTicket> ParseTicketAnswer(std::string_view body);
// The id of a stored replay, as text whether the server gave a number or a string.
WorldAnswer<std::string> ParseStoredAnswer(std::string_view body);

struct WorldTableEntry {
  int rank = 0;
  std::string name;  // UTF-8, as the game shows it
  std::string time;  // "hh:mm.ss"
  std::string date;
  std::string replay;  // the id of the replay that made it
};
WorldAnswer<std::vector<WorldTableEntry>> ParseTableAnswer(std::string_view body);

// Why a server refused a request, from its answer's body ({"error": CODE, "reason": TEXT,
// "line": N} as "line N: TEXT (CODE)", else its text), made fit for one line of a terminal: no
// control codes, at most 300 bytes.
std::string RefusalReason(std::string_view body);

// A text from a server made fit for a terminal: valid UTF-8, every control code (C0, DEL, C1)
// and every broken byte shown as U+FFFD, so that no escape sequence reaches the terminal.
std::string TerminalSafe(std::string_view text);
// The number of characters (code points) of valid UTF-8 text, for the table's columns.
std::size_t Utf8Length(std::string_view text);

// Where to fetch the replay to watch for what a player gives: a watch link of the page
// ("http://HOST/?watch=ID", "http://HOST/game/index.html?watch=ID": the API beside the page), the
// API's address of a replay (".../api/v1/replays/ID", with or without "/file"), any other URL of
// a replay file as it is, or a bare replay id on the world server `worldBase` (none when empty).
// Nothing when it is none of these.
std::optional<std::string> ReplayUrlFor(std::string_view given, std::string_view worldBase);

// A replay id as a URL path takes it: letters, digits, '-' and '_', at most 64; nothing else is
// put into an address.
bool IsReplayId(std::string_view id);
