#pragma once
// What a replay sent to the world table must be before it is stored: a replay of this table's
// format and data file, under a ticket this table's key signed and that has not run out, played
// from the ticket's seed, no longer than the table's limit, and no longer than the time that has
// gone by since the ticket was given (a run that took less real time than it lasts was not played
// by a person at the game's speed). Only reading the replay, never playing it: that is the
// verifier's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/tickets.h"

struct SubmissionRules {
  std::size_t maxBytes = std::size_t(2) << 20;
  int64_t maxGameNs = int64_t(3) * 3600 * 1'000'000'000;
  int64_t ticketLifetimeMs = int64_t(7) * 24 * 3600 * 1000;
  // Instances' clocks differ a little, and a ticket may be issued by another instance than the
  // one the run comes back to.
  int64_t clockAllowanceMs = 5000;
  // Off only for a test server, whose runs are played faster than real time by the headless
  // runner.
  bool realTimeCheck = true;
};

// Why a replay is refused: the HTTP status, a short code for programs, the reason for people,
// and for a malformed replay the line at fault.
struct Refusal {
  int status = 400;
  std::string code;
  std::string reason;
  int line = 0;
};

struct Submission {
  TicketFields ticket;
  std::string ticketText;
  int64_t playedNs = 0;  // the host's time the run took to its last line, pauses included
};

struct SubmissionCheck {
  std::optional<Submission> accepted;
  Refusal refusal;  // when not accepted
};

SubmissionCheck CheckSubmission(std::string_view replay, const TicketKey& key,
                                uint64_t dataFileHash, const SubmissionRules& rules, int64_t nowMs);
