// The verifier's answer as the server reads it: a child process that was handed a stranger's
// replay is believed only in the lines it writes, and in nothing else.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/verifier_process.h"

namespace {

constexpr const char* kEntry = "entry 1 3 0 1 23 83 61234567890 00:01.23 414e4120202020202020\n";

TEST(VerifierOutput, TheEntriesAndTheVerdict) {
  const VerifierResult result = ReadVerifierOutput(std::string(kEntry) +
                                                   "entry 2 1 0 2 0 120 99000000000 00:02.00 -\n"
                                                   "verified 255\n");
  ASSERT_EQ(result.kind, VerifierResult::Kind::kVerified) << result.reason;
  ASSERT_EQ(result.entries.size(), 2u);
  const VerifiedEntry& first = result.entries[0];
  EXPECT_EQ(first.place, 3);
  EXPECT_EQ(first.minutes, 1);
  EXPECT_EQ(first.seconds, 23);
  EXPECT_EQ(first.rankingKey, 83);
  EXPECT_EQ(first.savedAtNs, 61'234'567'890);
  EXPECT_EQ(first.timeText, "00:01.23");
  EXPECT_EQ(first.nameBytes,
            (std::vector<uint8_t>{'A', 'N', 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
  EXPECT_TRUE(result.entries[1].nameBytes.empty());

  const VerifierResult rejected =
      ReadVerifierOutput("rejected the run ended in a stop of the game, not by the player\n");
  EXPECT_EQ(rejected.kind, VerifierResult::Kind::kRejected);
  EXPECT_EQ(rejected.reason, "the run ended in a stop of the game, not by the player");
}

TEST(VerifierOutput, AnythingElseIsARejection) {
  const std::vector<std::string> outputs = {
      "",
      "verified 1",                                             // no line end
      std::string(kEntry),                                      // no verdict
      "verified 1\nverified 1\n",                               // more after the verdict
      "entry 2 3 0 1 23 83 1 00:01.23 41\nverified 1\n",        // numbered from 2
      "entry 1 11 0 1 23 83 1 00:01.23 41\nverified 1\n",       // place 11
      "entry 1 3 0 1 23 83 -5 00:01.23 41\nverified 1\n",       // before the run
      "entry 1 3 0 1 23 83 1 00:01.23 4\nverified 1\n",         // half a byte
      "entry 1 3 0 1 23 83 1 00:01.23 zz\nverified 1\n",        // not hexadecimal
      "entry 1 3 0 1 23 83 1 00:01.23\nverified 1\n",           // a field short
      "entry 1 3 0 1 300 83 1 00:01.23 41\nverified 1\n",       // 300 seconds
      "entry 1 3 0 1 23 83 1 00:01.23 41 extra\nverified 1\n",  // a field more
      "hello\n",
      "verified\n",
  };
  for (const std::string& output : outputs) {
    const VerifierResult result = ReadVerifierOutput(output);
    EXPECT_EQ(result.kind, VerifierResult::Kind::kRejected) << "'" << output << "'";
  }
}

}  // namespace
