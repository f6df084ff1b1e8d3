// The world table's storage, each promise of its interface held by the database itself: a
// replay stored once, a lease that keeps other workers off and runs out, a verdict entered only
// by the lease's holder, a game of one run counted once however often the run is sent, the
// table ranked as the game ranks. Built twice: on SQLite (a file of the test's own) and on
// PostgreSQL (a server of the test program's own, postgres_server.h).

#include "server/storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#if SPINDROPPER_STORAGE_POSTGRES
#include "tests/server/postgres_server.h"
#endif

namespace {

constexpr int64_t kNowMs = 1'798'106'400'000;
constexpr int64_t kLeaseMs = 30'000;

NewReplay Replay(const std::string& id, const std::string& ticket = "t1",
                 const std::string& text = "") {
  NewReplay replay;
  replay.id = id;
  replay.text = text.empty() ? "replay of " + id : text;
  replay.digest = "digest of " + replay.text;
  replay.ticketId = ticket;
  replay.seed = 4217;
  replay.issuedMs = kNowMs - 120'000;
  replay.receivedMs = kNowMs;
  return replay;
}

EntryToStore Entry(int ordinal, int minutes, int seconds, const std::string& name,
                   int64_t playedMs = kNowMs) {
  EntryToStore entry;
  entry.ordinal = ordinal;
  entry.place = 1;
  entry.name = name;
  entry.nameBytes.assign(name.begin(), name.end());
  entry.minutes = minutes;
  entry.seconds = seconds;
  entry.rankingKey = minutes * 60 + seconds;
  entry.time =
      "00:0" + std::to_string(minutes) + "." + (seconds < 10 ? "0" : "") + std::to_string(seconds);
  entry.playedMs = playedMs;
  return entry;
}

Verdict Verified(std::vector<EntryToStore> entries) {
  Verdict verdict;
  verdict.verified = true;
  verdict.entries = std::move(entries);
  verdict.finishedMs = kNowMs + 1000;
  return verdict;
}

std::vector<std::string> Names(const std::vector<TableRow>& rows) {
  std::vector<std::string> names;
  for (const TableRow& row : rows) names.push_back(row.name);
  return names;
}

class Stored : public ::testing::Test {
 protected:
  void SetUp() override {
#if SPINDROPPER_STORAGE_POSTGRES
    SPINDROPPER_POSTGRES_OR_SKIP(postgres);
    database_ = postgres->NewDatabase();
    ASSERT_FALSE(database_.empty());
#else
    database_ = (folder_ / "world.sqlite").string();
#endif
    storage_ = OpenStorage(database_, 4);
  }

  // Stores a replay and verifies it with the entries, as a worker does.
  std::string EnterRun(const std::string& id, const std::string& ticket,
                       std::vector<EntryToStore> entries, const std::string& text = "") {
    const Storage::Stored stored = storage_->StoreReplay(Replay(id, ticket, text));
    EXPECT_TRUE(stored.stored);
    const std::optional<Job> job = storage_->TakeJob("worker", kNowMs, kLeaseMs);
    EXPECT_TRUE(job);
    if (!job) return {};
    EXPECT_EQ(job->id, id);
    EXPECT_TRUE(storage_->FinishJob(*job, "worker", Verified(std::move(entries))));
    return id;
  }

  TempFolder folder_;
  std::string database_;
  std::unique_ptr<Storage> storage_;
};

TEST_F(Stored, TheSameReplayIsStoredOnceAndFoundByItsId) {
  const Storage::Stored first = storage_->StoreReplay(Replay("00000000000000a1"));
  EXPECT_EQ(first.id, "00000000000000a1");
  EXPECT_TRUE(first.stored);
  // Sent again (an answer lost on the way), under another id drawn for it: the first one's.
  const Storage::Stored again =
      storage_->StoreReplay(Replay("00000000000000a2", "t1", "replay of 00000000000000a1"));
  EXPECT_EQ(again.id, "00000000000000a1");
  EXPECT_FALSE(again.stored);
  // Another replay under an id already taken: nothing stored, and an empty id says so.
  EXPECT_EQ(storage_->StoreReplay(Replay("00000000000000a1", "t1", "another text")).id, "");

  const std::optional<ReplayRecord> found = storage_->FindReplay("00000000000000a1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->state, ReplayState::kQueued);
  EXPECT_EQ(found->receivedMs, kNowMs);
  EXPECT_EQ(storage_->ReplayText("00000000000000a1"), "replay of 00000000000000a1");
  EXPECT_FALSE(storage_->FindReplay("00000000000000ff"));
  EXPECT_FALSE(storage_->ReplayText("00000000000000ff"));
  EXPECT_EQ(storage_->Counts().queued, 1);
}

TEST_F(Stored, AReplayKeepsEveryByteItWasSentWith) {
  std::string text = "replay 2\n# ";
  for (int byte = 0; byte < 256; ++byte) text += char(byte);
  storage_->StoreReplay(Replay("00000000000000b1", "t1", text));
  EXPECT_EQ(storage_->ReplayText("00000000000000b1"), text);
}

TEST_F(Stored, ALeaseKeepsOtherWorkersOffUntilItRunsOut) {
  storage_->StoreReplay(Replay("0000000000000001"));
  storage_->StoreReplay(Replay("0000000000000002"));
  const std::optional<Job> first = storage_->TakeJob("a", kNowMs, kLeaseMs);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, "0000000000000001") << "the oldest first";
  EXPECT_EQ(first->attempts, 1);
  EXPECT_EQ(first->text, "replay of 0000000000000001");
  EXPECT_EQ(first->ticketId, "t1");
  const std::optional<Job> second = storage_->TakeJob("b", kNowMs, kLeaseMs);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, "0000000000000002");
  EXPECT_FALSE(storage_->TakeJob("c", kNowMs + 1000, kLeaseMs)) << "both are leased";

  // b plays on and renews its lease; a died, its lease runs out and c takes its replay, the
  // attempt counted.
  EXPECT_TRUE(storage_->RenewLease(*second, "b", kNowMs + 3 * kLeaseMs));
  const std::optional<Job> retaken = storage_->TakeJob("c", kNowMs + kLeaseMs + 1, kLeaseMs);
  ASSERT_TRUE(retaken);
  EXPECT_EQ(retaken->id, "0000000000000001");
  EXPECT_EQ(retaken->attempts, 2);
  EXPECT_FALSE(storage_->TakeJob("d", kNowMs + kLeaseMs + 2, kLeaseMs)) << "b's lease renewed";
  EXPECT_FALSE(storage_->RenewLease(*first, "a", kNowMs + 3 * kLeaseMs)) << "a's lease is c's";
  // a comes back late: its verdict is not taken, and nothing of it is entered.
  EXPECT_FALSE(storage_->FinishJob(*first, "a", Verified({Entry(1, 1, 5, "LATE")})));
  EXPECT_TRUE(storage_->FinishJob(*retaken, "c", Verified({Entry(1, 1, 5, "ANA")})));
  EXPECT_FALSE(storage_->FinishJob(*retaken, "c", Verified({Entry(1, 1, 5, "TWICE")})))
      << "a verdict is entered once";
  EXPECT_EQ(Names(storage_->Table("", 10)), std::vector<std::string>{"ANA"});

  // A lease given back (the verifier could not start here) is free at once, the attempt not
  // counted.
  storage_->ReleaseJob(*second, "b");
  const std::optional<Job> released = storage_->TakeJob("c", kNowMs + 2000, kLeaseMs);
  ASSERT_TRUE(released);
  EXPECT_EQ(released->id, "0000000000000002");
  EXPECT_EQ(released->attempts, 1);
}

TEST_F(Stored, AGameOfOneRunIsCountedOnceHoweverOftenTheRunIsSent) {
  // The run sent after its first game, and again after its second, holding both.
  EnterRun("0000000000000011", "run", {Entry(1, 1, 5, "ANA")}, "after one game");
  EnterRun("0000000000000012", "run", {Entry(1, 1, 5, "ANA"), Entry(2, 2, 0, "ANA")},
           "after two games");
  // Another run reaching the same time is another entry.
  EnterRun("0000000000000013", "other run", {Entry(1, 1, 5, "BIA", kNowMs + 5)});

  const std::vector<TableRow> table = storage_->Table("", 10);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].time, "00:02.00");
  EXPECT_EQ(table[0].replayId, "0000000000000012");
  EXPECT_EQ(table[1].replayId, "0000000000000011") << "the first send entered the first game";
  EXPECT_EQ(table[1].name, "ANA");
  EXPECT_EQ(table[2].name, "BIA");
  EXPECT_EQ(table[2].rank, 3);
  EXPECT_EQ(storage_->Counts().entries, 3);
  EXPECT_EQ(storage_->Counts().verified, 3);

  // The later send shows both its games, each with the send that entered it.
  const std::optional<ReplayRecord> later = storage_->FindReplay("0000000000000012");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->state, ReplayState::kVerified);
  ASSERT_EQ(later->entries.size(), 2u);
  EXPECT_EQ(later->entries[0].enteredBy, "0000000000000011");
  EXPECT_EQ(later->entries[1].enteredBy, "0000000000000012");
  EXPECT_EQ(later->entries[1].ordinal, 2);
}

TEST_F(Stored, TheTableRanksAsTheGameRanks) {
  EnterRun("0000000000000021", "r1", {Entry(1, 0, 59, "SHORT")});
  EnterRun("0000000000000022", "r2", {Entry(1, 1, 0, "LATER", kNowMs + 2000)});
  EnterRun("0000000000000023", "r3", {Entry(1, 1, 0, "EARLIER", kNowMs + 1000)});
  EnterRun("0000000000000024", "r4", {Entry(1, 9, 59, "LONG")});
  EXPECT_EQ(Names(storage_->Table("", 10)),
            (std::vector<std::string>{"LONG", "EARLIER", "LATER", "SHORT"}))
      << "of equal times, the one played first ranks higher";
  EXPECT_EQ(Names(storage_->Table("", 2)), (std::vector<std::string>{"LONG", "EARLIER"}));
}

TEST_F(Stored, TodaysTableHoldsTheRunsOfTodaysSeed) {
  NewReplay today = Replay("0000000000000031", "today's run");
  today.day = "2026-12-24";
  storage_->StoreReplay(today);
  std::optional<Job> job = storage_->TakeJob("w", kNowMs, kLeaseMs);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->day, "2026-12-24");
  ASSERT_TRUE(storage_->FinishJob(*job, "w", Verified({Entry(1, 0, 30, "TODAY")})));
  EnterRun("0000000000000032", "fresh run", {Entry(1, 0, 40, "FRESH")});

  EXPECT_EQ(Names(storage_->Table("2026-12-24", 10)), std::vector<std::string>{"TODAY"});
  EXPECT_TRUE(storage_->Table("2026-12-25", 10).empty());
  EXPECT_EQ(Names(storage_->Table("", 10)), (std::vector<std::string>{"FRESH", "TODAY"}));
}

TEST_F(Stored, ARejectedRunEntersNothing) {
  storage_->StoreReplay(Replay("0000000000000041"));
  const std::optional<Job> job = storage_->TakeJob("w", kNowMs, kLeaseMs);
  ASSERT_TRUE(job);
  Verdict rejected;
  rejected.reason = "the run ended in a stop of the game";
  rejected.entries = {Entry(1, 5, 0, "CHEAT")};
  ASSERT_TRUE(storage_->FinishJob(*job, "w", rejected));
  const std::optional<ReplayRecord> found = storage_->FindReplay("0000000000000041");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->state, ReplayState::kRejected);
  EXPECT_EQ(found->reason, "the run ended in a stop of the game");
  EXPECT_TRUE(found->entries.empty());
  EXPECT_TRUE(storage_->Table("", 10).empty());
  EXPECT_EQ(storage_->Counts().rejected, 1);
}

TEST_F(Stored, TheTablesVersionMovesWithEveryEntryCountedAndWithNothingElse) {
  const int64_t start = storage_->TableVersion();
  EnterRun("0000000000000061", "run", {Entry(1, 1, 5, "ANA")}, "after one game");
  const int64_t one = storage_->TableVersion();
  EXPECT_GT(one, start);
  // The same game sent again enters nothing new, nor does a rejected run.
  EnterRun("0000000000000062", "run", {Entry(1, 1, 5, "ANA")}, "the same game again");
  EXPECT_EQ(storage_->TableVersion(), one);
  storage_->StoreReplay(Replay("0000000000000063", "other run"));
  const std::optional<Job> job = storage_->TakeJob("w", kNowMs, kLeaseMs);
  ASSERT_TRUE(job);
  Verdict rejected;
  rejected.reason = "no";
  ASSERT_TRUE(storage_->FinishJob(*job, "w", rejected));
  EXPECT_EQ(storage_->TableVersion(), one);
  EnterRun("0000000000000064", "third run", {Entry(1, 0, 9, "BIA")});
  EXPECT_GT(storage_->TableVersion(), one);
}

TEST_F(Stored, SendsAreCountedPerAddressAndMinute) {
  EXPECT_EQ(storage_->CountSubmission("198.51.100.1", kNowMs), 1);
  EXPECT_EQ(storage_->CountSubmission("198.51.100.1", kNowMs), 2);
  EXPECT_EQ(storage_->CountSubmission("198.51.100.2", kNowMs), 1);
  EXPECT_EQ(storage_->CountSubmission("198.51.100.1", kNowMs + 60'000), 1) << "a new minute";
}

TEST_F(Stored, AReopenedDatabaseKeepsItsTableAndHasItsSchemaOnce) {
  EnterRun("0000000000000051", "r", {Entry(1, 0, 30, "KEPT")});
  storage_.reset();
  storage_ = OpenStorage(database_, 2);
  EXPECT_EQ(Names(storage_->Table("", 10)), std::vector<std::string>{"KEPT"});
  storage_->Ping();
}

}  // namespace
