// The outbox's own rules on the system's own files: a replay kept whole and replaced by a newer
// one of its run, taken by one program at a time, taken out once stored (and not when a newer one
// came meanwhile), kept apart when refused, and the leftovers of dead programs' writes removed.

#include "replay/world/outbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "replay/world/outbox_system.h"
#include "tests/support/file_modes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

namespace fs = std::filesystem;

TEST(Outbox, AReplayIsKeptWholeAndANewerOneOfTheRunTakesItsPlace) {
  TempFolder folder;
  Outbox outbox(folder / "home" / "outbox");
  const std::string run = RunKeyOfTicket("ticket-1");
  EXPECT_EQ(run.size(), 16u);
  EXPECT_TRUE(outbox.Keep("../../escape", "x")) << "only a run's key names a file";
  ASSERT_FALSE(outbox.Keep(run, "first")) << "the folders are made";
  if (const std::optional<uint32_t> mode = PermissionBits(folder / "home" / "outbox")) {
    EXPECT_EQ(*mode & 0777, 0700u);
  }
  ASSERT_FALSE(outbox.Keep(run, "second, holding the first"));
  EXPECT_EQ(outbox.Waiting(), std::vector<std::string>{run});

  std::optional<Outbox::Taken> taken = outbox.Take(run);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Replay(), "second, holding the first");
  EXPECT_FALSE(outbox.Take(run)) << "being sent: no second taker";
  // A newer replay of the run comes while this one is being sent: the answer for the older one
  // takes nothing out.
  ASSERT_EQ(outbox.Keep(run, "third"), std::nullopt);
  outbox.Stored(*taken, "id-2");
  taken.reset();
  EXPECT_EQ(outbox.Waiting(), std::vector<std::string>{run});
  taken = outbox.Take(run);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Replay(), "third");
  outbox.Stored(*taken, "id-3");
  EXPECT_TRUE(outbox.Waiting().empty());
  // The server has both: the log says so.
  const std::string log = ReadText(folder / "home" / "outbox" / "sent.log");
  EXPECT_NE(log.find("stored as replay id-2 run " + run), std::string::npos) << log;
  EXPECT_NE(log.find("stored as replay id-3 run " + run), std::string::npos) << log;
}

TEST(Outbox, ARefusedReplayIsKeptApartWithItsReasonAndLeftoversGo) {
  TempFolder folder;
  Outbox outbox(folder.Path());
  const std::string run = RunKeyOfTicket("ticket-2");
  ASSERT_FALSE(outbox.Keep(run, "replay"));
  std::optional<Outbox::Taken> taken = outbox.Take(run);
  ASSERT_TRUE(taken);
  outbox.Refused(*taken, "the seed is not the ticket's (wrong-seed)");
  EXPECT_TRUE(outbox.Waiting().empty());
  EXPECT_EQ(ReadText(folder / "refused" / (run + ".replay")), "replay");
  EXPECT_EQ(ReadText(folder / "refused" / (run + ".reason")),
            "the seed is not the ticket's (wrong-seed)\n");

  // What a killed write left (no process of that number lives), and one being written now.
  const std::string dead = "." + run + ".replay.new-999999999";
  const std::string live =
      "." + run + ".replay.new-" + std::to_string(outbox_system::ThisProcess());
  folder.Write(dead, {'x'});
  folder.Write(live, {'y'});
  outbox.RemoveLeftovers();
  EXPECT_FALSE(fs::exists(folder / dead));
  EXPECT_TRUE(fs::exists(folder / live));
  EXPECT_TRUE(outbox.Waiting().empty()) << "neither is a replay waiting";
}

}  // namespace
