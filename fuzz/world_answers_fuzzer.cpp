// Fuzzing what the players' side reads from a world table's server, which may be anybody's:
// each input is taken as every answer at once (a ticket, a replay stored, the table, a refusal)
// and as an address a player gives --watch (with and without a world table named).
//
// A finding is an address or undefined-behaviour report, an exception, or an answer read that
// breaks the promises the game relies on: a ticket a replay's first line can carry, a seed of a
// time of day; names, times, dates and reasons fit for a terminal (valid UTF-8, no control codes)
// and a reason of one line of at most 303 bytes; replay ids that are ids; a watch address that
// is an http(s) address with no blank or control character.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/libfuzzer_entry.h"
#include "replay/replay_format.h"
#include "replay/world/world_api.h"

namespace {

// Valid UTF-8 without control codes: TerminalSafe keeps such a text as it is.
void RequireTerminalSafe(const std::string& text) {
  if (TerminalSafe(text) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  const WorldAnswer<WorldTicket> ticket = ParseTicketAnswer(input);
  if (ticket.value) {
    if (ticket.value->ticket.empty() || !IsTicketText(ticket.value->ticket)) std::abort();
    if (ticket.value->seed > 8639999) std::abort();
  } else if (ticket.error.empty()) {
    std::abort();
  }
  const WorldAnswer<std::string> stored = ParseStoredAnswer(input);
  if (stored.value && !IsReplayId(*stored.value)) std::abort();
  const WorldAnswer<std::vector<WorldTableEntry>> table = ParseTableAnswer(input);
  if (table.value) {
    for (const WorldTableEntry& entry : *table.value) {
      RequireTerminalSafe(entry.name);
      RequireTerminalSafe(entry.time);
      RequireTerminalSafe(entry.date);
      if (!entry.replay.empty() && !IsReplayId(entry.replay)) std::abort();
    }
  }
  const std::string reason = RefusalReason(input);
  RequireTerminalSafe(reason);
  if (reason.size() > 303 || reason.find('\n') != std::string::npos) std::abort();
  const std::string safe = TerminalSafe(input);
  RequireTerminalSafe(safe);
  if (Utf8Length(safe) > safe.size()) std::abort();

  for (const std::string_view base : {std::string_view(), std::string_view("http://w:8470")}) {
    const std::optional<std::string> url = ReplayUrlFor(input, base);
    if (!url) continue;
    if (url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0) std::abort();
    for (const char c : *url) {
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
        std::abort();
      }
    }
  }
  if (!WorldUrlProblem(input)) {
    for (const char c : input) {
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
        std::abort();
      }
    }
  }
  return 0;
}
