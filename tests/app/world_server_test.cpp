// The players' side against the real world table: runs played on the virtual host under the
// server's tickets, recorded and sent through the outbox as the desktop program sends them. A
// send that fails waits in the outbox and goes at the next start; a send whose answer was lost
// (the program killed between the server's answer and the outbox's removal) goes again and
// enters nothing twice; the replays made after each entry of one run enter each game once; a
// refused run is kept apart with the server's reason.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "replay/world/outbox.h"
#include "replay/world/world_client.h"
#include "replay/world/world_sender.h"
#include "tests/app/watched_run.h"
#include "tests/game/screens.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_server_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using State = WorldSender::Outcome::State;

class RealWorld : public ::testing::Test {
 protected:
  // The server plays the runs as sent; the virtual host plays them far faster than real time.
  void SetUp() override {
    server_.emplace(SPINDROPPER_SERVER, serverFolder_.Path(),
                    std::vector<std::string>{"--accept-fast-runs"});
    ASSERT_TRUE(server_->Start()) << server_->Log();
  }

  WorldTicket Ticket() {
    const WorldAnswer<WorldTicket> ticket =
        WorldClient(server_->Url()).RequestTicket(WorldSeed::kFresh, 10'000);
    EXPECT_TRUE(ticket.value) << ticket.error;
    return ticket.value.value_or(WorldTicket{});
  }

  // Sends what the outbox holds, and `replay` of `runKey` when given, waiting for the answers.
  WorldSender::Counts SendFromOutbox(const std::string& url, const std::string& runKey = {},
                                     const std::string& replay = {}) {
    WorldSender::Options options;
    options.url = url;
    options.outbox = outbox_.Path();
    WorldSender sender(options);
    sender.Start();
    if (!replay.empty()) {
      EXPECT_FALSE(sender.Keep(runKey, replay, WorldSender::Clock::now()));
    }
    sender.Finish(std::chrono::seconds(60));
    return sender.Sent();
  }

  // The verdict of a stored replay, once it has one.
  Json Verdict(const std::string& id) {
    Json verdict;
    EXPECT_TRUE(WaitFor(
        [&] {
          verdict = Json::parse(server_->Get("/api/v1/replays/" + id), nullptr, false);
          return verdict.is_object() && verdict.value("state", "") != "queued";
        },
        std::chrono::seconds(60)))
        << server_->Log();
    return verdict;
  }

  Json Table() { return Json::parse(server_->Get("/api/v1/table"), nullptr, false); }

  std::string StoredIdIn(const std::string& log) {
    const std::size_t at = log.rfind("stored as replay ");
    if (at == std::string::npos) return {};
    const std::size_t start = at + 17;
    return log.substr(start, log.find(' ', start) - start);
  }

  TempFolder serverFolder_;
  TempFolder outbox_;
  std::optional<WorldServerProcess> server_;
};

// A first game lost at level 20, a name typed, and the quit.
std::vector<ScreenStep> AGameWithANameAndTheQuit(const std::string& name) {
  std::vector<ScreenStep> steps;
  AddLostGame(steps, "1", 70);
  steps.push_back(Step("name", ScreenAfter(Screen::NameEntry), "key 1 \"" + name + "\" Enter"));
  ScreenStep ready = Step("ready again", ScreenAfter(Screen::ReadyWaiting), "key 1 Enter");
  ready.enterEveryFrames = 20;
  steps.push_back(ready);
  steps.push_back(Step("quit", ScreenAfter(Screen::Play, 30), "key 1 Esc\nkey 40 S"));
  return steps;
}

TEST_F(RealWorld, AFailedSendWaitsInTheOutboxAndGoesOnceAtTheNextStart) {
  const WorldTicket ticket = Ticket();
  const WatchedRun run =
      PlayWatched(AGameWithANameAndTheQuit("ANA"), {}, ticket.seed, ticket.ticket);
  ASSERT_EQ(run.result.exitCode, 1) << run.result.console;
  const std::string runKey = RunKeyOfTicket(ticket.ticket);

  // The server is down when the run is sent: it waits in the outbox.
  server_->Stop(SIGKILL);
  const WorldSender::Counts down = SendFromOutbox(server_->Url(), runKey, run.recorded);
  EXPECT_EQ(down.failed, 1);
  EXPECT_EQ(Outbox(outbox_.Path()).Waiting(), std::vector<std::string>{runKey});

  // The next start, the server up again (at another port): it goes, and is entered.
  ASSERT_TRUE(server_->Start()) << server_->Log();
  const WorldSender::Counts up = SendFromOutbox(server_->Url());
  EXPECT_EQ(up.stored, 1);
  EXPECT_TRUE(Outbox(outbox_.Path()).Waiting().empty());
  const std::string id = StoredIdIn(ReadText(outbox_ / "sent.log"));
  ASSERT_FALSE(id.empty()) << ReadText(outbox_ / "sent.log");
  const Json verdict = Verdict(id);
  EXPECT_EQ(verdict.value("state", ""), "verified") << verdict.dump();
  Json table = Table();
  ASSERT_EQ(table["entries"].size(), 1u) << table.dump();
  EXPECT_EQ(table["entries"][0]["name"], "ANA");

  // A later start finds nothing to send.
  EXPECT_EQ(SendFromOutbox(server_->Url()).stored, 0);

  // The program was killed after the server's answer and before the replay left the outbox:
  // the next start sends the very same bytes, and the server knows them.
  ASSERT_FALSE(Outbox(outbox_.Path()).Keep(runKey, run.recorded));
  EXPECT_EQ(SendFromOutbox(server_->Url()).stored, 1);
  EXPECT_EQ(StoredIdIn(ReadText(outbox_ / "sent.log")), id);
  table = Table();
  EXPECT_EQ(table["entries"].size(), 1u) << "entered once: " << table.dump();
}

TEST_F(RealWorld, TheReplaysAfterEachEntryOfARunEnterEachGameOnce) {
  const WorldTicket ticket = Ticket();
  std::vector<ScreenStep> steps;
  AddLostGame(steps, "1", 1400);
  steps.push_back(Step("name 1", ScreenAfter(Screen::NameEntry), "key 1 \"QRX\" Enter"));
  AddLostGame(steps, "2", 700);
  steps.push_back(Step("name 2", ScreenAfter(Screen::NameEntry), "key 1 \"ZZ\" Enter"));
  steps.push_back(Step("table 2", ScreenAfter(Screen::HighScores, 200), "stop 1"));
  const WatchedRun run = PlayWatched(steps, {}, ticket.seed, ticket.ticket);
  ASSERT_EQ(run.result.stepsReached.size(), steps.size());
  ASSERT_EQ(run.sent.size(), 2u);

  const std::string runKey = RunKeyOfTicket(ticket.ticket);
  for (const SentReplay& sent : run.sent) {
    EXPECT_EQ(SendFromOutbox(server_->Url(), runKey, sent.replay).stored, 1);
    const std::string id = StoredIdIn(ReadText(outbox_ / "sent.log"));
    const Json verdict = Verdict(id);
    EXPECT_EQ(verdict.value("state", ""), "verified") << verdict.dump();
  }
  const Json table = Table();
  ASSERT_EQ(table["entries"].size(), 2u) << table.dump();
  std::vector<std::string> names;
  for (const Json& entry : table["entries"]) names.push_back(entry.value("name", ""));
  EXPECT_EQ(names, (std::vector<std::string>{"QRX", "ZZ"}));
}

TEST_F(RealWorld, ARefusedRunIsKeptApartWithTheServersReason) {
  const WorldTicket ticket = Ticket();
  const WatchedRun run =
      PlayWatched(AGameWithANameAndTheQuit("ANA"), {}, ticket.seed, ticket.ticket);
  // The ticket altered in its last letter: no longer the server's signature.
  std::string forged = run.recorded;
  const std::size_t at = forged.find(ticket.ticket) + ticket.ticket.size() - 1;
  forged[at] = forged[at] == 'A' ? 'B' : 'A';
  const std::string runKey = RunKeyOfTicket(ticket.ticket);
  EXPECT_EQ(SendFromOutbox(server_->Url(), runKey, forged).refused, 1);
  EXPECT_TRUE(Outbox(outbox_.Path()).Waiting().empty());
  EXPECT_EQ(ReadText(outbox_ / "refused" / (runKey + ".replay")), forged);
  EXPECT_NE(ReadText(outbox_ / "refused" / (runKey + ".reason")).find("forged"), std::string::npos);
  EXPECT_TRUE(Table()["entries"].empty());
}

// spindropper-headless --world: the script under a ticket of its own, its seed the ticket's.
struct HeadlessRun {
  ChildEnd end;
  std::string output;
};
HeadlessRun PlayHeadless(const std::string& url, const fs::path& outbox, const fs::path& logs,
                         const std::string& seed = "fresh") {
  ChildSpec child;
  child.args = {SPINDROPPER_HEADLESS,
                "--quiet",
                "--world",
                url,
                "--world-seed",
                seed,
                "--outbox",
                outbox.string(),
                "--send-at-once",
                SPINDROPPER_WORLD_SCRIPT};
  child.folder = logs;
  child.output = logs / "headless.txt";
  HeadlessRun run;
  run.end = WaitForChild(Spawn(child));
  run.output = ReadText(logs / "headless.txt");
  return run;
}

TEST_F(RealWorld, TheHeadlessRunnersRunUnderATicketIsEntered) {
  TempFolder logs;
  const HeadlessRun run = PlayHeadless(server_->Url(), outbox_.Path(), logs.Path());
  EXPECT_TRUE(run.end.exited && run.end.exitCode == 1) << run.output;
  const std::size_t stored = run.output.find("world stored ");
  ASSERT_NE(stored, std::string::npos) << run.output;
  const std::string id =
      run.output.substr(stored + 13, run.output.find('\n', stored) - stored - 13);
  const Json verdict = Verdict(id);
  EXPECT_EQ(verdict.value("state", ""), "verified") << verdict.dump();
  const Json table = Table();
  ASSERT_EQ(table["entries"].size(), 1u) << table.dump();
  const std::string name = table["entries"][0].value("name", "?");
  EXPECT_EQ(name.find_first_not_of('A'), std::string::npos) << name;
  // The file the server keeps is the run as recorded, under the ticket it was played with.
  const std::string replay = server_->Get("/api/v1/replays/" + id + "/file");
  EXPECT_EQ(replay.rfind("replay 2 data ", 0), 0u) << replay.substr(0, 200);
  EXPECT_NE(replay.find(" ticket "), std::string::npos);
  EXPECT_TRUE(Json::parse(server_->Get("/api/v1/table?day=today"))["entries"].empty())
      << "a fresh seed's run is not of today's table";

  // Today's spiders: the run goes into today's table too.
  const HeadlessRun today = PlayHeadless(server_->Url(), outbox_.Path(), logs.Path(), "today");
  ASSERT_NE(today.output.find("world stored "), std::string::npos) << today.output;
  Json todays;
  ASSERT_TRUE(WaitFor(
      [&] {
        todays = Json::parse(server_->Get("/api/v1/table?day=today"), nullptr, false);
        return todays.is_object() && todays["entries"].size() == 1;
      },
      std::chrono::seconds(60)))
      << todays.dump() << server_->Log();
}

TEST_F(RealWorld, TheTableIsPrintedOnTheTerminal) {
  TempFolder logs, home;
  const HeadlessRun run = PlayHeadless(server_->Url(), outbox_.Path(), logs.Path());
  const std::size_t stored = run.output.find("world stored ");
  ASSERT_NE(stored, std::string::npos) << run.output;
  const std::string id =
      run.output.substr(stored + 13, run.output.find('\n', stored) - stored - 13);
  ASSERT_EQ(Verdict(id).value("state", ""), "verified");
  const Json entry = Table()["entries"][0];

  ChildSpec child;
  child.args = {SPINDROPPER_BINARY, "--world", server_->Url(), "--world-table"};
  child.folder = logs.Path();
  child.environment = {{"HOME", home.Path().string()}};
  child.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  child.output = logs / "table.txt";
  const ChildEnd end = WaitForChild(Spawn(child));
  const std::string printed = ReadText(logs / "table.txt");
  EXPECT_TRUE(end.exited && end.exitCode == 0) << printed;
  std::string name = entry.value("name", "");
  name.resize(std::max<std::size_t>(name.size(), 10), ' ');
  EXPECT_EQ(printed, "The world table of " + server_->Url() + "\n" + "   1  " + name + "  " +
                         entry.value("time", "") + "  " + entry.value("date", "") + "  replay " +
                         id + "\n\nToday's table (UTC) of " + server_->Url() +
                         "\n  (no entries yet)\n");
}

TEST_F(RealWorld, ARunSentFasterThanItLastedIsRefusedByATableThatTakesRealTime) {
  TempFolder folder, logs;
  WorldServerProcess strict(SPINDROPPER_SERVER, folder.Path());
  ASSERT_TRUE(strict.Start()) << strict.Log();
  const HeadlessRun run = PlayHeadless(strict.Url(), outbox_.Path(), logs.Path());
  EXPECT_NE(run.output.find("world refused "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(too-fast)"), std::string::npos) << run.output;
  EXPECT_TRUE(Outbox(outbox_.Path()).Waiting().empty()) << "refused: never sent again";
}

}  // namespace
