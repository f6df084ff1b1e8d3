// What a replay must be before the table stores it, each refusal with its status and code: the
// replay is read, never played, here.

#include "server/submission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/replay_format.h"

namespace {

constexpr uint64_t kData = 0x00000000cafe1234ull;
constexpr int64_t kIssuedMs = 1'798'106'400'000;
constexpr int64_t kMinuteMs = 60'000;

std::array<uint8_t, kTicketKeyBytes> KeyOf(uint8_t fill) {
  std::array<uint8_t, kTicketKeyBytes> key{};
  key.fill(fill);
  return key;
}

class Submissions : public ::testing::Test {
 protected:
  // Signs with the fixture's own key unless `by` points to another one, which is how a test gets a
  // ticket from a foreign table. The nonce stays 77 so that a test can find it again in the
  // accepted ticket.
  std::string Ticket(uint32_t seed = 4217, uint64_t data = kData, const TicketKey* by = nullptr) {
    TicketFields fields;
    fields.seed = seed;
    fields.dataFileHash = data;
    fields.issuedMs = kIssuedMs;
    fields.nonce = 77;
    return (by ? *by : key_).Sign(fields);
  }
  // A run whose last key comes `lastKeyRetrace` retraces in (70.086 a second).
  std::string Replay(const std::string& ticket, uint32_t seed = 4217, uint64_t data = kData,
                     uint64_t lastKeyRetrace = 4200) {
    // The seed line is separate from the seed inside the ticket, so a test can make the two
    // disagree. With the default last key at retrace 4200 the run lasts 4200 / 70.086 = 59.93 s.
    return ReplayHeaderLine(data, ticket) + "\nseed " + std::to_string(seed) +
           "\nkey 1000 Enter\nkey " + std::to_string(lastKeyRetrace) + " Enter\n";
  }
  // Five minutes after the issue is more real time than the default run of 59.93 s needs, so the
  // real-time check stays out of the way unless a test passes its own nowMs.
  SubmissionCheck Check(const std::string& replay, int64_t nowMs = kIssuedMs + 5 * kMinuteMs) {
    return CheckSubmission(replay, key_, kData, rules_, nowMs);
  }

  TicketKey key_{KeyOf(1)};
  // GoogleTest builds a new fixture for each test, so a test may change a rule here without
  // affecting the others.
  SubmissionRules rules_;
};

TEST_F(Submissions, ARunPlayedAtTheGamesSpeedUnderItsOwnTicketIsTaken) {
  const SubmissionCheck check = Check(Replay(Ticket()));
  ASSERT_TRUE(check.accepted) << check.refusal.reason;
  EXPECT_EQ(check.accepted->ticket.seed, 4217u);
  EXPECT_EQ(check.accepted->ticket.nonce, 77u);
  // One retrace lasts about 14.3 ms, so a tolerance of 10 ms still catches a run counted one
  // retrace too long or too short.
  EXPECT_NEAR(double(check.accepted->playedNs) / 1e9, 4200 / 70.086, 0.01);
}

TEST_F(Submissions, EachFaultIsRefusedWithItsStatusAndCode) {
  const TicketKey otherKey(KeyOf(2));
  std::string altered = Ticket();
  // Ticket text begins with "1." and then the seed, so offset 2 and length 4 cover the digits
  // 4217. The replay's own seed line still says 4217, yet the expected code is forged-ticket and
  // not wrong-seed: the broken signature has to be reported first.
  altered.replace(2, 4, "4218");
  struct Case {
    const char* what;
    std::string replay;
    int64_t nowMs;
    int status;
    const char* code;
    int line;
  };
  const int64_t now = kIssuedMs + 5 * kMinuteMs;
  const std::vector<Case> cases = {
      {"not a replay", ReplayHeaderLine(kData, Ticket()) + "\nseed 4217\nkey 10 Entr\n", now, 400,
       "malformed", 3},
      {"no ticket", ReplayHeaderLine(kData) + "\nseed 4217\n", now, 400, "no-ticket", 1},
      {"no first line at all", "seed 4217\nkey 10 Enter\n", now, 400, "no-ticket", 1},
      {"no data file", "replay 2 ticket " + Ticket() + "\nseed 4217\n", now, 400, "no-data-file",
       1},
      {"a later format", "replay 3 data 00000000cafe1234 ticket T\nseed 1\n", now, 422,
       "newer-format", 1},
      {"another data file", Replay(Ticket(4217, 0x99), 4217, 0x99), now, 422, "other-data-file", 1},
      {"a ticket for another data file", Replay(Ticket(4217, 0x99)), now, 422, "other-data-file",
       1},
      {"another table's ticket", Replay(Ticket(4217, kData, &otherKey)), now, 403, "forged-ticket",
       1},
      {"an altered ticket", Replay(altered), now, 403, "forged-ticket", 1},
      {"a ticket from the future", Replay(Ticket()), kIssuedMs - kMinuteMs, 403, "forged-ticket",
       1},
      {"a ticket run out", Replay(Ticket()), kIssuedMs + rules_.ticketLifetimeMs + 1, 403,
       "expired-ticket", 1},
      {"another seed than the ticket's", Replay(Ticket(), 4216), now, 422, "wrong-seed", 0},
      {"a run past the table's limit",
       Replay(Ticket(), 4217, kData, uint64_t(70.086 * 3600 * 3) + 100), kIssuedMs + 4 * 3'600'000,
       422, "too-long", 0},
      {"a minute's run sent ten seconds after its ticket", Replay(Ticket()), kIssuedMs + 10'000,
       422, "too-fast", 0},
      {"too large", Replay(Ticket()) + "# " + std::string(rules_.maxBytes, 'x') + "\n", now, 413,
       "too-large", 0},
  };
  for (const Case& c : cases) {
    const SubmissionCheck check = Check(c.replay, c.nowMs);
    ASSERT_FALSE(check.accepted) << c.what;
    EXPECT_EQ(check.refusal.status, c.status) << c.what << ": " << check.refusal.reason;
    EXPECT_EQ(check.refusal.code, c.code) << c.what << ": " << check.refusal.reason;
    EXPECT_EQ(check.refusal.line, c.line) << c.what;
    EXPECT_FALSE(check.refusal.reason.empty()) << c.what;
  }
}

TEST_F(Submissions, TheRealTimeCheckCountsPausesAndAllowsTheClocksTheirDifference) {
  // A minute's run with a minute's pause before its last key took two minutes of real time.
  const std::string paused = ReplayHeaderLine(kData, Ticket()) +
                             "\nseed 4217\nkey 1000 Enter\npause 2000 4205\nkey 4200 Enter\n";
  // The pause of 4205 retraces adds 60.00 s to the 59.93 s of play, 119.93 s in all. That is about
  // 30 s more than the 90 s given here, but fits into the 121 s below.
  EXPECT_FALSE(Check(paused, kIssuedMs + 90'000).accepted);
  EXPECT_TRUE(Check(paused, kIssuedMs + 121'000).accepted);
  // 59.93 s of play, sent 56 s after the ticket: within the five seconds the clocks may differ.
  EXPECT_TRUE(Check(Replay(Ticket()), kIssuedMs + 56'000).accepted);
  // After 54 s the run is 5.93 s ahead of the clock, past the allowance; after 56 s it was only
  // 3.93 s ahead.
  EXPECT_FALSE(Check(Replay(Ticket()), kIssuedMs + 54'000).accepted);
  // Frames to keep are not played, so they do not make a run longer than it is.
  EXPECT_TRUE(Check(Replay(Ticket()) + "hash 900000\n", kIssuedMs + 70'000).accepted);
  rules_.realTimeCheck = false;
  EXPECT_TRUE(Check(Replay(Ticket()), kIssuedMs + 1000).accepted) << "a test server's rule";
}

}  // namespace
