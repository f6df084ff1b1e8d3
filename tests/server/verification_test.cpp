// Verification: recorded runs played again as the world table plays them, in this process and in
// the verifier's child process, and the entries taken from the tables the game itself saved.

#include "server/verification.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/high_scores.h"
#include "replay/replay_format.h"
#include "server/sandbox.h"
#include "server/verifier_process.h"
#include "tests/server/played_run.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

using ::testing::HasSubstr;

// A file that cannot be opened gives an empty vector, not an error, so a wrong path shows up only
// later, in the tests that use the bytes.
std::vector<uint8_t> DataFile() {
  std::ifstream in(SPINDROPPER_DATA_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

VerifierSettings ChildSettings() {
  VerifierSettings settings;
  settings.program = SPINDROPPER_VERIFIER;
  settings.dataFile = SPINDROPPER_DATA_FILE;
  settings.cpuSeconds = 20;
  settings.wallSeconds = 40;
  // 512 << 20 is 512 MiB. AddressSanitizer reserves far more address space than that for its
  // shadow memory, so a build with it gets 0 here.
  settings.memoryBytes = kBuiltWithAddressSanitizer ? 0 : uint64_t(512) << 20;
  return settings;
}

// A player's table of ten times between 20 and 29 minutes: no short game wins a place there.
std::vector<uint8_t> LongTimesTable() {
  HighScoreTable table;
  for (int place = 0; place < kHighScorePlaces; ++place) {
    table.entries[std::size_t(place)].name = "PRO       ";
    // The longest time comes first: place 0 gets 29 minutes and place 9 gets 20, so a game has to
    // last past 20 minutes to enter.
    table.entries[std::size_t(place)].minutes = uint8_t(29 - place);
  }
  const RecordBytes record = TableToRecord(table);
  return {record.begin(), record.end()};
}

// A player's table of ten times of nothing at all: every game wins a place there.
std::vector<uint8_t> ZeroTimesTable() {
  HighScoreTable table;
  for (HighScoreEntry& entry : table.entries) entry.name = "NOBODY    ";
  const RecordBytes record = TableToRecord(table);
  return {record.begin(), record.end()};
}

// Two games, each ended soon at level 20, a name typed for each.
const PlayedRun& TwoGames() {
  // The run is played once, on the first call, and then shared by the tests that ask for it. It is
  // handed out as const so that no test can change what another one sees.
  static const PlayedRun run = [] {
    PlayPlan plan;
    plan.seed = 1234567;
    plan.ticket = "test-ticket";
    plan.games = 2;
    plan.names = {"ANA", "JO{AO"};
    plan.startTable = ZeroTimesTable();
    return PlayAndRecord(plan);
  }();
  return run;
}

class Verification : public ::testing::Test {
 protected:
  // A child may end without reading the replay, as the script with "exit 2" below does. Writing to
  // its closed pipe would then kill the test process; with SIGPIPE ignored the write fails with an
  // error instead. The setting holds for the whole process from here on.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
  std::vector<uint8_t> data_ = DataFile();
};

TEST_F(Verification, ARecordedRunGivesTheEntriesOfTheTableItsGamesSaved) {
  const PlayedRun& run = TwoGames();
  ASSERT_EQ(run.gamesStarted, 2) << run.replay;
  ASSERT_EQ(run.namesTyped, 2) << "both games win a place";
  ASSERT_THAT(run.replay, HasSubstr("ticket test-ticket"));

  const VerifyOutcome outcome = VerifyReplay(run.replay, data_, VerifyLimits{});
  ASSERT_TRUE(outcome.verified) << outcome.reason;
  EXPECT_EQ(outcome.exitCode, 255) << "the window closed at the ready screen";
  ASSERT_EQ(outcome.entries.size(), 2u);
  // Each entry is in the table the player's game left behind, where the game put it.
  ASSERT_EQ(run.tableAfter.size(), kRecordBytes);
  const HighScoreTable played =
      TableFromRecord(std::span<const uint8_t, kRecordBytes>(run.tableAfter.data(), kRecordBytes));
  const char* names[] = {"ANA       ", "JO{AO     "};
  int64_t lastSave = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const RunEntry& entry = outcome.entries[i];
    EXPECT_EQ(entry.ordinal, int(i) + 1);
    // The starting table holds only zero times, so nothing but the run's other game can stand
    // above an entry: the place is 1 or 2.
    EXPECT_LE(entry.place, 2);
    EXPECT_EQ(entry.entry.name, BasicShortText<10>(names[i]));
    // Save times must rise strictly, and starting from 0 this also demands that the first save
    // comes after the start of the run.
    EXPECT_GT(entry.savedAtNs, lastSave);
    lastSave = entry.savedAtNs;
    EXPECT_EQ(entry.rankingKey,
              RankingKey(entry.entry.hours, entry.entry.minutes, entry.entry.seconds));
    EXPECT_EQ(
        entry.timeText,
        HighScoreTimeText(entry.entry.hours, entry.entry.minutes, entry.entry.seconds).Utf8());
    bool found = false;
    // The whole table is searched instead of looking at entry.place, because the second game can
    // push the first one's entry down after it was saved.
    for (const HighScoreEntry& kept : played.entries) {
      found = found || (kept.name == entry.entry.name && kept.seconds == entry.entry.seconds &&
                        kept.minutes == entry.entry.minutes);
    }
    EXPECT_TRUE(found) << "entry " << i + 1 << " is not in the player's table";
  }
}

TEST_F(Verification, TheChildProcessGivesTheSameEntries) {
  const PlayedRun& run = TwoGames();
  // The same replay goes through both paths, so the in-process outcome serves as the expected
  // value. Even savedAtNs has to match exactly, which works only because it is time within the
  // played run and not time on the wall clock.
  const VerifyOutcome inProcess = VerifyReplay(run.replay, data_, VerifyLimits{});
  const VerifierResult child = RunVerifier(ChildSettings(), run.replay);
  ASSERT_EQ(child.kind, VerifierResult::Kind::kVerified) << child.reason;
  ASSERT_EQ(child.entries.size(), inProcess.entries.size());
  for (std::size_t i = 0; i < child.entries.size(); ++i) {
    const VerifiedEntry& fromChild = child.entries[i];
    const RunEntry& here = inProcess.entries[i];
    EXPECT_EQ(fromChild.place, here.place);
    EXPECT_EQ(fromChild.seconds, here.entry.seconds);
    EXPECT_EQ(fromChild.savedAtNs, here.savedAtNs);
    EXPECT_EQ(fromChild.timeText, here.timeText);
    EXPECT_EQ(fromChild.nameBytes,
              std::vector<uint8_t>(here.entry.name.Bytes().begin(), here.entry.name.Bytes().end()));
  }
  EXPECT_GT(child.wallMs, 0);
}

TEST_F(Verification, ARunThatWinsNoPlaceInThePlayersTableEntersNothing) {
  PlayPlan plan;
  plan.seed = 99;
  // With 20 minutes as the shortest time in the table, the short game wins no place and no name is
  // asked for.
  plan.startTable = LongTimesTable();
  const PlayedRun run = PlayAndRecord(plan);
  ASSERT_EQ(run.gamesStarted, 1);
  EXPECT_EQ(run.namesTyped, 0);
  const VerifyOutcome outcome = VerifyReplay(run.replay, data_, VerifyLimits{});
  // A run without entries still counts as verified; winning no place is not a reason for
  // rejection.
  ASSERT_TRUE(outcome.verified) << outcome.reason;
  EXPECT_TRUE(outcome.entries.empty());
}

TEST_F(Verification, RunsThatDoNotStandAreRejectedWithTheReason) {
  const std::string header = ReplayHeaderLine(DataFileHash(data_), "t") + "\n";
  struct Case {
    const char* what;
    std::string replay;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a stop of the game at its start", header + "display off\nseed 5\nkey 100 Enter\n",
       "the run ended in a stop of the game, not by the player"},
      {"another data file", ReplayHeaderLine(0x1234, "t") + "\nseed 5\nkey 100 Enter\n",
       "the replay was made with the data file 0000000000001234"},
      {"no data file named", "seed 5\nkey 100 Enter\n", "does not name its data file"},
      {"malformed", header + "key 100 Entr\n", "the replay is malformed: line 2: "},
      {"past the limit", header + "key 300000 Enter\n", "past the table's limit of 60 minutes"},
  };
  VerifyLimits limits;
  limits.maxGameNs = int64_t(3600) * 1'000'000'000;
  for (const Case& c : cases) {
    const VerifyOutcome outcome = VerifyReplay(c.replay, data_, limits);
    EXPECT_FALSE(outcome.verified) << c.what;
    // Only a part of the reason is compared, since some reasons go on with details after the text
    // given here.
    EXPECT_THAT(outcome.reason, HasSubstr(c.reason)) << c.what;
  }
}

TEST_F(Verification, TheChildIsHeldToItsLimits) {
  TempFolder folder;
  auto script = [&](const std::string& name, const std::string& body) {
    const std::filesystem::path path = folder / name;
    // The stream is a temporary and closes at the end of this statement. That has to happen before
    // the script is run, because Linux can refuse to execute a file still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  };
  VerifierSettings settings = ChildSettings();

  // Two hours of the title's gliding prompt, with a second of CPU for it.
  settings.cpuSeconds = 1;
  // 504000 retraces are 7191 s of play, just under two hours.
  const std::string longTitle =
      ReplayHeaderLine(DataFileHash(data_), "t") + "\nseed 5\nstop 504000\n";
  const VerifierResult tooLong = RunVerifier(settings, longTitle);
  EXPECT_EQ(tooLong.kind, VerifierResult::Kind::kRejected);
  EXPECT_THAT(tooLong.reason, HasSubstr("more than 1 s of CPU"));
  // The limit is 1000 ms; the 100 ms of slack allows for CPU time that is measured a little short.
  EXPECT_GE(tooLong.cpuMs, 900);

  settings = ChildSettings();
  settings.wallSeconds = 1;
  // Sleeping uses next to no CPU, so only the wall clock can end this child. With exec the sleep
  // takes the shell's place, so ending the child ends the sleep too and leaves no process behind.
  settings.program = script("hangs", "exec sleep 30");
  const VerifierResult hangs = RunVerifier(settings, "x");
  EXPECT_EQ(hangs.kind, VerifierResult::Kind::kRejected);
  EXPECT_THAT(hangs.reason, HasSubstr("longer than 1 s"));
  EXPECT_LT(hangs.wallMs, 5000);

  settings.wallSeconds = 10;
  // The script reads all its input first, so its answer is what gets judged: "verified" must be
  // followed by a number, and "now" is none.
  settings.program = script("babbles", "cat >/dev/null; echo verified now");
  EXPECT_EQ(RunVerifier(settings, "x").kind, VerifierResult::Kind::kRejected);
  // `yes` never stops by itself, so the parent has to give up once the output is longer than a
  // verdict can be.
  settings.program = script("floods", "cat >/dev/null; yes entry");
  const VerifierResult floods = RunVerifier(settings, "x");
  EXPECT_EQ(floods.kind, VerifierResult::Kind::kRejected);
  EXPECT_THAT(floods.reason, HasSubstr("more than a verdict"));
  // A file may not grow by a byte.
  const std::filesystem::path written = folder / "written";
  settings.program = script("writes", "cat >/dev/null; echo x > " + written.string());
  EXPECT_EQ(RunVerifier(settings, "x").kind, VerifierResult::Kind::kRejected);
  // The shell creates the file before it writes to it, so an empty file may remain. This check is
  // what shows the limit at work: the script prints no verdict and would be rejected for that
  // alone.
  EXPECT_TRUE(!std::filesystem::exists(written) || std::filesystem::file_size(written) == 0);

  // Not the replay's fault: left for another try.
  settings.program = folder / "missing";
  EXPECT_EQ(RunVerifier(settings, "x").kind, VerifierResult::Kind::kInterrupted);
  // Exit status 2 must be told apart from a bad answer: the scripts above that ran and answered
  // wrongly are rejected, while this one counts as interrupted.
  settings.program = script("no-data", "exit 2");
  EXPECT_EQ(RunVerifier(settings, "x").kind, VerifierResult::Kind::kInterrupted);
}

}  // namespace
