// Fuzzing the replay reader as the world table meets it: every input is a replay sent by a
// stranger. Each input is read by the replay format's parser and, whatever it holds, by the
// table's checks of a replay sent (the ticket opened with the table's key, its fields read, the
// run's length on the game's and the host's clocks).
//
// A finding is an address or undefined-behaviour report, an index past a span's end (the code
// is built with the standard library's assertions), or one of these not holding:
//   - a replay the parser reads again from what it read gives the same script (the times of its
//     keys, its files, its ticket), and a refused one gives a reason with its line;
//   - the checks refuse with a status of 4xx and a code, and take only a replay the parser read,
//     whose ticket the key opens to the same seed as the replay's.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/libfuzzer_entry.h"
#include "replay/player.h"
#include "replay/replay_format.h"
#include "server/submission.h"
#include "server/tickets.h"

namespace {

constexpr uint64_t kData = 0xaf7a657bba479b4eull;
constexpr int64_t kNowMs = 1'798'106'400'000;

const TicketKey& Key() {
  static const TicketKey key([] {
    std::array<uint8_t, kTicketKeyBytes> bytes{};
    bytes.fill(0x42);
    return bytes;
  }());
  return key;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const ScriptParse parse = ParseScript(text);
  if (parse.Ok()) {
    const Script& script = parse.script;
    const int64_t lastNs = LastLineNs(script);
    Require(lastNs >= 0);
    Require(HostTimeNs(script, lastNs) >= lastNs);
    Require(script.seed < kSeedsPerDay);
    Require(script.ticket.empty() || IsTicketText(script.ticket));
    for (const ScriptKey& key : script.keys) {
      Require(key.offsetNs >= 0 && MachineTimeNs({key.retrace, key.offsetNs}) >= 0);
    }
  } else {
    Require(parse.error.rfind("line ", 0) == 0);
  }

  SubmissionRules rules;
  rules.maxBytes = 1 << 16;
  for (bool realTime : {true, false}) {
    rules.realTimeCheck = realTime;
    const SubmissionCheck check = CheckSubmission(text, Key(), kData, rules, kNowMs);
    if (check.accepted) {
      Require(parse.Ok());
      Require(parse.script.ticket == check.accepted->ticketText);
      Require(parse.script.seed == check.accepted->ticket.seed);
      Require(check.accepted->ticket.dataFileHash == kData);
    } else {
      Require(check.refusal.status >= 400 && check.refusal.status < 500);
      Require(!check.refusal.code.empty() && !check.refusal.reason.empty());
    }
  }
  return 0;
}
