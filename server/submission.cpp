/*
 * Decides whether a replay sent in is taken. CheckSubmission runs its tests in a fixed order and
 * returns at the first that fails, with Refused filling in the status, code and reason. The order
 * matters: later steps dereference the data file hash and the opened ticket, which earlier steps
 * have shown to be there. NamedFormat reads the raw text ahead of the parse, and LineOf takes the
 * line number out of the parse's error.
 */
#include "server/submission.h"

#include <charconv>

#include "replay/player.h"
#include "replay/replay_format.h"

namespace {

SubmissionCheck Refused(int status, std::string code, std::string reason, int line = 0) {
  SubmissionCheck check;
  check.refusal = Refusal{status, std::move(code), std::move(reason), line};
  return check;
}

// The format a replay's first line names, when it names one: "replay 3 ..." gives 3.
std::optional<uint64_t> NamedFormat(std::string_view replay) {
  std::size_t at = 0;
  // The first line that holds anything but blanks and a comment.
  while (at < replay.size()) {
    // With no newline left, find gives npos and min turns it into the size, so a last line without
    // a newline is still read; at then passes the size and the loop ends.
    const std::size_t end = std::min(replay.find('\n', at), replay.size());
    std::string_view line = replay.substr(at, end - at);
    at = end + 1;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    if (line.rfind("replay", 0) != 0) return std::nullopt;
    line.remove_prefix(6);
    const std::size_t digits = line.find_first_not_of(" \t");
    if (digits == std::string_view::npos || digits == 0) return std::nullopt;
    line.remove_prefix(digits);
    uint64_t version = 0;
    // from_chars stops at the first character that is no digit, so "3 data" gives 3. A number too
    // large for 64 bits is an error and counts as no format named.
    const auto [end2, error] = std::from_chars(line.data(), line.data() + line.size(), version);
    if (error != std::errc()) return std::nullopt;
    return version;
  }
  return std::nullopt;
}

// "line 3: unknown key 'Entr'" gives 3.
int LineOf(const std::string& error) {
  int line = 0;
  if (error.rfind("line ", 0) == 0)
    std::from_chars(error.data() + 5, error.data() + error.size(), line);
  return line;
}

}  // namespace

SubmissionCheck CheckSubmission(std::string_view replay, const TicketKey& key,
                                uint64_t dataFileHash, const SubmissionRules& rules,
                                int64_t nowMs) {
  if (replay.size() > rules.maxBytes) {
    return Refused(413, "too-large",
                   "the replay is larger than the table takes: " + std::to_string(rules.maxBytes) +
                       " bytes at most");
  }
  // Asked before the parse, so a newer replay gets this answer whatever ParseScript would make of
  // it. One that names no format goes on to the parse.
  if (const std::optional<uint64_t> format = NamedFormat(replay);
      format && *format > uint64_t(kReplayFormatVersion)) {
    return Refused(422, "newer-format",
                   "the replay is of format " + std::to_string(*format) +
                       ", made by a newer game; this table reads formats up to " +
                       std::to_string(kReplayFormatVersion),
                   1);
  }
  ScriptParse parse = ParseScript(replay);
  if (!parse.Ok()) {
    return Refused(400, "malformed", "the replay is malformed: " + parse.error,
                   LineOf(parse.error));
  }
  Script& script = parse.script;
  if (script.ticket.empty()) {
    return Refused(400, "no-ticket",
                   "the replay carries no ticket: its first line must be 'replay 2 data HASH "
                   "ticket TICKET', with the ticket this table gave the game",
                   1);
  }
  if (!script.dataFileHash) {
    return Refused(400, "no-data-file", "the replay's first line does not name its data file", 1);
  }
  if (*script.dataFileHash != dataFileHash) {
    return Refused(422, "other-data-file",
                   "the replay was made with the data file " + HashText(*script.dataFileHash) +
                       "; this table plays " + HashText(dataFileHash) +
                       ", and other art plays differently",
                   1);
  }
  const std::optional<TicketFields> ticket = key.Open(script.ticket);
  if (!ticket) {
    return Refused(403, "forged-ticket", "the replay's ticket was not given by this table", 1);
  }
  // The replay's own hash has matched by now. This one was signed into the ticket, and differs
  // when the table has changed its data file since.
  if (ticket->dataFileHash != dataFileHash) {
    return Refused(422, "other-data-file",
                   "the ticket was given for the data file " + HashText(ticket->dataFileHash) +
                       "; this table now plays " + HashText(dataFileHash),
                   1);
  }
  // With the default allowance of 5000 ms, a ticket stamped 5000 ms ahead of this clock passes and
  // one 5001 ms ahead does not.
  if (ticket->issuedMs > nowMs + rules.clockAllowanceMs) {
    return Refused(403, "forged-ticket", "the replay's ticket is dated in the future", 1);
  }
  // An age equal to the lifetime still passes. The default seven days are 604,800,000 ms, which
  // the message gives as 168 hours.
  if (nowMs - ticket->issuedMs > rules.ticketLifetimeMs) {
    return Refused(403, "expired-ticket",
                   "the replay's ticket ran out: it was given at " + UtcTimeText(ticket->issuedMs) +
                       " and is good for " + std::to_string(rules.ticketLifetimeMs / 3'600'000) +
                       " hours",
                   1);
  }
  // The script's seed is the sender's own word, while the ticket's is covered by the signature, so
  // the run counts only when the two agree.
  if (script.seed != ticket->seed) {
    return Refused(422, "wrong-seed",
                   "the replay starts from seed " + std::to_string(script.seed) +
                       ", its ticket gave seed " + std::to_string(ticket->seed));
  }
  // Frames to keep are not played by the table: they do not make the run longer.
  script.hashes.clear();
  script.pngs.clear();
  const int64_t lastLineNs = LastLineNs(script);
  if (lastLineNs > rules.maxGameNs) {
    return Refused(422, "too-long",
                   "the run goes on past the table's limit of " +
                       std::to_string(rules.maxGameNs / 60'000'000'000) + " minutes of game time");
  }
  const int64_t playedNs = HostTimeNs(script, lastLineNs);
  const int64_t sinceIssuedMs = nowMs - ticket->issuedMs;
  // With the default allowance, a run of 600 s under a ticket 595 s old compares 600,000 with
  // 595,000 + 5,000 and passes; under a ticket 594 s old it is refused.
  if (rules.realTimeCheck && playedNs / 1'000'000 > sinceIssuedMs + rules.clockAllowanceMs) {
    return Refused(422, "too-fast",
                   "the run lasts " + std::to_string(playedNs / 1'000'000'000) +
                       " s, but its ticket was given only " + std::to_string(sinceIssuedMs / 1000) +
                       " s ago: a run is played at the game's own speed");
  }
  // accepted is set only here. refusal keeps its defaults, status 400 among them, so a caller must
  // look at accepted first.
  SubmissionCheck check;
  check.accepted = Submission{*ticket, script.ticket, playedNs};
  return check;
}
