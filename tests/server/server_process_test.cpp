// spindropper-server as a process over HTTP, on SQLite and on a PostgreSQL server of the tests'
// own: real recorded runs sent, verified and entered; forged, altered, expired, too fast, too
// large and too many refused; an instance killed in the middle of a verification and its run
// finished by another; the database restarted under load with every replay answered 202 still
// there; the game's page served beside the table; the key made, shared and kept to its owner.

#include "tests/server/server_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/high_scores.h"
#include "replay/replay_format.h"
#include "server/tickets.h"
#include "tests/server/played_run.h"
#include "tests/server/postgres_server.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using ::testing::HasSubstr;

// The altered-seed case below looks for this number as text in the replay, so a change here has to
// be made there too.
constexpr uint32_t kSeed = 2'345'678;
// Stands in the recorded replays where the ticket goes, so that one recording can be sent under
// many tickets: WithTicket puts the real one in its place.
constexpr const char* kPlaceholder = "placeholder";

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A key that is the same in every run of the tests: 11 gives 11, 14, 17 and so on, the cast
// wrapping past 255. Different fills give different keys.
std::array<uint8_t, kTicketKeyBytes> KeyBytes(uint8_t fill) {
  std::array<uint8_t, kTicketKeyBytes> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(fill + 3 * i);
  return key;
}

// The start table in the record bytes that PlayPlan takes. Every entry keeps its default values
// but for the name, which is padded with blanks to ten characters.
std::vector<uint8_t> ZeroTimesTable() {
  HighScoreTable table;
  for (HighScoreEntry& entry : table.entries) entry.name = "NOBODY    ";
  const RecordBytes record = TableToRecord(table);
  return {record.begin(), record.end()};
}

// The same player from the same seed and table, through one game and through two: the first
// game of each is the same game, as a game's send after its first table and its send after the
// second.
const PlayedRun& RunOf(int games) {
  // Both runs are played on the first call and kept for the whole program, since a recording
  // depends on nothing a test changes. `games` must be 1 or 2: it picks the element games - 1, and
  // the index is not checked.
  static const std::vector<PlayedRun> runs = [] {
    std::vector<PlayedRun> played;
    for (int count = 1; count <= 2; ++count) {
      PlayPlan plan;
      plan.seed = kSeed;
      plan.ticket = kPlaceholder;
      plan.games = count;
      // The second name is typed in the game's way, the tilde before its letter, so that the table
      // has something to turn into JOÃO.
      plan.names = {"ANA", "JO{AO"};
      plan.startTable = ZeroTimesTable();
      played.push_back(PlayAndRecord(plan));
    }
    return played;
  }();
  return runs[std::size_t(games - 1)];
}

// Works on a copy, so the shared recording keeps its placeholder. Only the first occurrence is
// replaced, and a replay without one comes back unchanged.
std::string WithTicket(std::string replay, const std::string& ticket) {
  const std::size_t at = replay.find(kPlaceholder);
  if (at != std::string::npos) replay.replace(at, std::string(kPlaceholder).size(), ticket);
  return replay;
}

// Does not throw on a bad answer: a lost connection gives null and a body that is not JSON gives a
// discarded value. Callers that go on to read fields check the result or is_object() first.
Json BodyOf(const httplib::Result& result) {
  return result ? Json::parse(result->body, nullptr, false) : Json();
}

// Runs each test once on an SQLite file and once on a PostgreSQL database. The fixture writes the
// key file the server reads and signs with the same key itself, so a test can choose a ticket's
// age and seed without asking the server for one.
class ServerOver : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      SPINDROPPER_POSTGRES_OR_SKIP(postgres);
      postgres_ = postgres;
      database_ = postgres->NewDatabase();
      ASSERT_FALSE(database_.empty());
    } else {
      database_ = (folder_ / "world.sqlite").string();
    }
    keyFile_ = folder_ / "shared.key";
    // These must be the bytes key_ is made from; with others the server would refuse each ticket
    // that Ticket() signs as forged.
    WriteKey(keyFile_, KeyBytes(11));
  }

  static void WriteKey(const fs::path& path, const std::array<uint8_t, kTicketKeyBytes>& key) {
    std::string text;
    for (uint8_t byte : key) text += HexText(std::span(&byte, 1));
    std::ofstream(path) << text << "\n";
    // The server refuses to start on a key file with mode 0644, as the key test below shows, so
    // the mode cannot be left to the umask. The stream above is a temporary, already closed here.
    chmod(path.c_str(), 0600);
  }

  std::vector<std::string> Options(std::vector<std::string> more = {}) const {
    std::vector<std::string> options = {"--database", database_, "--key-file", keyFile_.string()};
    // Two workers unless the test names its own number, so that the option is not given twice.
    if (std::find(more.begin(), more.end(), "--workers") == more.end()) {
      options.insert(options.end(), {"--workers", "2"});
    }
    options.insert(options.end(), more.begin(), more.end());
    return options;
  }

  // A ticket as the table would have given it, `ageMs` ago.
  std::string Ticket(int64_t ageMs, uint32_t seed = kSeed) {
    TicketFields fields;
    fields.seed = seed;
    fields.dataFileHash = DataFileHash(data_);
    fields.issuedMs = NowMs() - ageMs;
    // Sets apart tickets signed in the same millisecond for the same seed. The load test relies on
    // it: its 200 replays are one recording and differ only in their tickets.
    fields.nonce = ++nonce_;
    return key_.Sign(fields);
  }

  static httplib::Client ClientOf(const ServerProcess& server) {
    httplib::Client client("127.0.0.1", server.Port());
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    return client;
  }

  static httplib::Result Send(httplib::Client& client, const std::string& replay) {
    return client.Post("/api/v1/replays", replay, "text/plain");
  }

  // The replay's answer once a worker has played it.
  static Json Verdict(httplib::Client& client, const std::string& id) {
    // A lost connection leaves a null here and the polling goes on, while an answer without a
    // state, such as an error, ends it. After a minute the last answer is returned as it is,
    // perhaps still queued, so callers must check the state.
    Json verdict;
    WaitFor(
        [&] {
          verdict = BodyOf(client.Get("/api/v1/replays/" + id));
          return verdict.is_object() && verdict.value("state", "") != "queued";
        },
        std::chrono::seconds(60), std::chrono::milliseconds(20));
    return verdict;
  }

  TempFolder folder_;
  std::string database_;
  fs::path keyFile_;
  // Stays null on SQLite; the restart test chooses by it which process to kill.
  PostgresServer* postgres_ = nullptr;
  TicketKey key_{KeyBytes(11)};
  std::vector<uint8_t> data_ = [] {
    std::ifstream in(SPINDROPPER_DATA_FILE, std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  }();
  uint64_t nonce_ = 0;
};

TEST_P(ServerOver, ARecordedRunIsVerifiedAndEachOfItsGamesEnteredOnce) {
  // Both names must have been typed in the recording, or the two entries expected below could not
  // come about.
  ASSERT_EQ(RunOf(2).namesTyped, 2);
  ServerProcess server(folder_.Path(), Options());
  ASSERT_NE(server.Port(), 0) << server.Log();
  httplib::Client client = ClientOf(server);

  // The run sent after its first game and again after its second, under one ticket given ten
  // minutes ago.
  const std::string ticket = Ticket(10 * 60'000);
  const std::string afterOne = WithTicket(RunOf(1).replay, ticket);
  const std::string afterTwo = WithTicket(RunOf(2).replay, ticket);
  const httplib::Result first = Send(client, afterOne);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 202) << first->body;
  const std::string firstId = BodyOf(first)["id"];
  const httplib::Result second = Send(client, afterTwo);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->status, 202) << second->body;
  const std::string secondId = BodyOf(second)["id"];
  EXPECT_NE(firstId, secondId);

  const Json one = Verdict(client, firstId);
  const Json two = Verdict(client, secondId);
  ASSERT_EQ(one["state"], "verified") << one.dump() << server.Log();
  ASSERT_EQ(two["state"], "verified") << two.dump() << server.Log();
  ASSERT_EQ(one["entries"].size(), 1u);
  ASSERT_EQ(two["entries"].size(), 2u);
  EXPECT_EQ(two["entries"][0]["name"], "ANA");
  EXPECT_EQ(two["entries"][1]["name"], "JOÃO") << "written as the game shows it";
  EXPECT_EQ(two["entries"][0]["time"], one["entries"][0]["time"]);
  EXPECT_EQ(two["entries"][1]["replay"], secondId);
  // The two sends may be verified at the same time by the two workers, so either can be the one
  // that enters the game they share. The second game is only in the second send, hence the exact
  // check above.
  const std::string enteredBy = two["entries"][0]["replay"];
  EXPECT_TRUE(enteredBy == firstId || enteredBy == secondId) << enteredBy;

  const Json table = BodyOf(client.Get("/api/v1/table"));
  ASSERT_EQ(table["entries"].size(), 2u)
      << "the first game once, though sent twice: " << table.dump();
  std::multiset<std::string> names;
  for (const Json& entry : table["entries"]) names.insert(entry["name"].get<std::string>());
  EXPECT_EQ(names, (std::multiset<std::string>{"ANA", "JOÃO"}));

  // The replay itself, byte for byte, and a send of it again answered as before.
  const httplib::Result file = client.Get("/api/v1/replays/" + secondId + "/file");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->body, afterTwo);
  // The same text again gets the id it had and the state already reached, not a new place in the
  // queue.
  const httplib::Result again = Send(client, afterOne);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 202);
  EXPECT_EQ(BodyOf(again)["id"], firstId);
  EXPECT_EQ(BodyOf(again)["state"], "verified");
}

TEST_P(ServerOver, ForgedAlteredExpiredTooFastTooLargeAndTooManyAreRefused) {
  ServerProcess server(folder_.Path(),
                       Options({"--max-replay-kb", "64", "--replays-per-minute", "10"}));
  ASSERT_NE(server.Port(), 0) << server.Log();
  httplib::Client client = ClientOf(server);

  // A ticket of the table's own, and the run played under it at once: minutes of play sent a
  // moment after the ticket was given.
  const Json given = BodyOf(client.Post("/api/v1/runs", "", "application/json"));
  ASSERT_TRUE(given.contains("ticket")) << given.dump();
  // The server's own seed and ticket go into this plan, so nothing but the time that has passed
  // can be wrong with the run.
  PlayPlan plan;
  plan.seed = given["seed"];
  plan.ticket = given["ticket"];
  const std::string fast = PlayAndRecord(plan).replay;

  const std::string good = WithTicket(RunOf(1).replay, Ticket(10 * 60'000));
  std::string alteredTicket = good;
  // The text searched for is ten characters long, so + 10 is the first character after it. It
  // becomes 2, or 3 where it was 2 already, so that the ticket differs in every case.
  alteredTicket.replace(alteredTicket.find(" ticket 1.") + 10, 1,
                        good[good.find(" ticket 1.") + 10] == '2' ? "3" : "2");
  std::string alteredSeed = good;
  // The ticket itself stays as signed, for the old seed. That is why this case and the next expect
  // 422 with a reason of their own and not the 403 of a forged ticket.
  alteredSeed.replace(alteredSeed.find("seed 2345678"), 12, "seed 2345679");
  std::string alteredData = good;
  alteredData.replace(alteredData.find(" data ") + 6, 16, "0123456789abcdef");
  // The fields are those of a good ticket, with the right seed, the right data file and an age of
  // ten minutes, so the signature is the only thing left to refuse.
  const TicketKey otherKey(KeyBytes(99));
  TicketFields foreign;
  foreign.seed = kSeed;
  foreign.dataFileHash = DataFileHash(data_);
  foreign.issuedMs = NowMs() - 10 * 60'000;
  struct Case {
    const char* what;
    std::string replay;
    int status;
    const char* error;
  };
  // The padding of the too-large case is 70,000 characters, over the 64 KB (65,536 bytes) set
  // above whatever the recording's own length. The eight days come to 691,200,000 ms, which still
  // fits an int before it becomes an int64_t.
  const std::vector<Case> cases = {
      {"played faster than real time", fast, 422, "too-fast"},
      {"another table's ticket", WithTicket(RunOf(1).replay, otherKey.Sign(foreign)), 403,
       "forged-ticket"},
      {"the ticket altered", alteredTicket, 403, "forged-ticket"},
      {"the seed altered", alteredSeed, 422, "wrong-seed"},
      {"the data file altered", alteredData, 422, "other-data-file"},
      {"a ticket of eight days ago", WithTicket(RunOf(1).replay, Ticket(8 * 24 * 3'600'000)), 403,
       "expired-ticket"},
      {"too large", good + "# " + std::string(70'000, 'x') + "\n", 413, "too-large"},
      {"malformed", good + "key 99999 Entr\n", 400, "malformed"},
  };
  for (const Case& c : cases) {
    const httplib::Result answer = Send(client, c.replay);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what << ": " << answer->body;
    EXPECT_EQ(BodyOf(answer)["error"], c.error) << c.what << ": " << answer->body;
  }
  // Has to be read before the sends below: those are good replays, and a worker may enter them.
  const Json counts = BodyOf(client.Get("/api/v1/table"));
  EXPECT_TRUE(counts["entries"].empty());

  // The limit of sends a minute counts every send that reached the table, refused ones too:
  // seven so far (the too-large one was turned away before).
  int status = 0;
  std::string retryAfter;
  Json refusal;
  // With seven of the ten sends used, three more fit and the fourth turn meets the 429. The loop
  // stops there so that the header and body kept are those of the refusal.
  for (int sent = 0; sent < 5 && status != 429; ++sent) {
    const httplib::Result answer = Send(client, good);
    ASSERT_TRUE(answer);
    status = answer->status;
    retryAfter = answer->get_header_value("Retry-After");
    refusal = BodyOf(answer);
  }
  EXPECT_EQ(status, 429);
  EXPECT_EQ(refusal["error"], "too-many");
  EXPECT_FALSE(retryAfter.empty());
}

TEST_P(ServerOver, AnInstanceKilledMidVerificationLeavesTheRunToAnother) {
  // A verifier that says it has the replay and then plays until its instance is gone.
  // (It may make a file but not write one: the verifier's limits hold for it too.)
  const fs::path slow = folder_ / "slow-verifier";
  // The script makes an empty file named after its own process id ($$), then sleeps for as long as
  // its parent ($PPID) exists. It never gives a verdict, so the replay is certain to be unfinished
  // when the instance is killed.
  std::ofstream(slow) << "#!/bin/sh\n: > " << (folder_ / "started-").string()
                      << "$$\nwhile kill -0 $PPID 2>/dev/null; do sleep 0.05; done\nexit 1\n";
  chmod(slow.c_str(), 0755);
  pid_t verifier = 0;
  // Also sets `verifier`, from the digits after the eight characters of "started-".
  auto started = [&] {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("started-", 0) == 0) verifier = std::stoi(name.substr(8));
    }
    return verifier != 0;
  };
  const std::string replay = WithTicket(RunOf(1).replay, Ticket(10 * 60'000));
  std::string id;
  {
    ServerProcess first(folder_.Path(),
                        Options({"--verifier", slow.string(), "--lease-seconds", "2"}), "first");
    ASSERT_NE(first.Port(), 0) << first.Log();
    httplib::Client client = ClientOf(first);
    const httplib::Result sent = Send(client, replay);
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->status, 202);
    id = BodyOf(sent)["id"];
    ASSERT_TRUE(WaitFor(started, std::chrono::seconds(30))) << first.Log();
    // SIGKILL leaves the instance no chance to give its lease back, so the replay stays taken
    // until the two seconds run out. Stop also reaps the instance, without which the script's kill
    // -0 would go on finding it.
    const ChildEnd end = first.Stop(SIGKILL);
    EXPECT_EQ(end.signal, SIGKILL);
  }
  // The first instance's verifier ends with it.
  EXPECT_TRUE(WaitFor([&] { return kill(verifier, 0) != 0; }, std::chrono::seconds(10)));

  // Same database and key file, but without the slow verifier. Its log has another name, so the
  // first one's is not mixed with it.
  ServerProcess second(folder_.Path(), Options({"--lease-seconds", "2"}), "second");
  ASSERT_NE(second.Port(), 0) << second.Log();
  httplib::Client client = ClientOf(second);
  const Json verdict = Verdict(client, id);
  EXPECT_EQ(verdict["state"], "verified") << verdict.dump() << second.Log();
  EXPECT_EQ(verdict["entries"].size(), 1u);
  EXPECT_EQ(BodyOf(client.Get("/api/v1/table"))["entries"].size(), 1u);
  EXPECT_THAT(second.Log(), HasSubstr("replay " + id + ": verified, 1 entries"));
}

TEST_P(ServerOver, EveryReplayAnswered202SurvivesTheDatabaseRestartedUnderLoad) {
  // The 200 replays come from one address in a short time, so the limit per minute is lifted with
  // 0. The short lease lets replays that were being played at the break be taken up again after
  // three seconds.
  const std::vector<std::string> options =
      Options({"--workers", "4", "--replays-per-minute", "0", "--lease-seconds", "3"});
  auto server = std::make_unique<ServerProcess>(folder_.Path(), options, "server-1");
  ASSERT_NE(server->Port(), 0) << server->Log();
  // Read by the sender threads while this thread may store the port of a restarted server.
  std::atomic<int> port{server->Port()};

  constexpr int kSenders = 4;
  constexpr int kEach = 50;
  // All replays are made before any thread starts, because Ticket() counts nonce_ up without a
  // lock.
  std::vector<std::vector<std::string>> replays(kSenders);
  for (auto& mine : replays) {
    for (int i = 0; i < kEach; ++i) mine.push_back(WithTicket(RunOf(1).replay, Ticket(600'000)));
  }
  std::mutex mutex;
  std::set<std::string> answered;  // every id answered 202
  int refusedForNow = 0;           // 503s and lost connections, sent again
  std::atomic<int> accepted{0};
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([&, sender] {
      for (const std::string& replay : replays[std::size_t(sender)]) {
        // As the game's outbox does: what was not answered 202 goes again, a little later.
        for (int attempt = 0; attempt < 200; ++attempt) {
          // A new client for each attempt, since the port changes when the server is started
          // again.
          httplib::Client client("127.0.0.1", port.load());
          client.set_connection_timeout(2);
          client.set_read_timeout(20);
          const httplib::Result result = client.Post("/api/v1/replays", replay, "text/plain");
          if (result && result->status == 202) {
            std::lock_guard lock(mutex);
            answered.insert(BodyOf(result)["id"].get<std::string>());
            ++accepted;
            break;
          }
          // The message reads `result` only when the check fails, and it can fail only when there
          // is an answer, so a lost connection is never dereferenced.
          EXPECT_TRUE(!result || result->status == 503) << result->status << " " << result->body;
          {
            std::lock_guard lock(mutex);
            ++refusedForNow;
          }
          // Two hundred attempts with these pauses last at least ten seconds, well beyond the
          // second and a half the database is down.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
    });
  }
  // 4 * 50 / 3 is 66: enough replays are stored to be lost, and most are still to be sent, so the
  // break falls in the middle of the load.
  ASSERT_TRUE(WaitFor([&] { return accepted >= kSenders * kEach / 3; }, std::chrono::seconds(60)));
  if (postgres_) {
    // The database stops as in a crash, with every connection, and comes back after a moment,
    // recovering from its log.
    ASSERT_TRUE(postgres_->Kill());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(postgres_->Start());
  } else {
    // The one instance, SQLite's only writer, killed at once and started again on the file.
    server->Stop(SIGKILL);
    // The assignment starts the new server before it destroys the old object. The old process must
    // therefore be stopped first, or two would have the file open.
    server = std::make_unique<ServerProcess>(folder_.Path(), options, "server-2");
    ASSERT_NE(server->Port(), 0) << server->Log();
    port = server->Port();
  }
  for (std::thread& sender : senders) sender.join();
  // A sender goes on after its first 202, so each replay adds one id at most. Two hundred ids mean
  // that every replay was accepted in the end and no two share an id.
  EXPECT_EQ(answered.size(), std::size_t(kSenders * kEach)) << "each replay stored once";

  // Every replay answered 202 is there, and every one is played: one entry for each run.
  httplib::Client client("127.0.0.1", server->Port());
  client.set_read_timeout(30);
  for (const std::string& id : answered) {
    const Json verdict = Verdict(client, id);
    ASSERT_EQ(verdict["state"], "verified") << id << " " << verdict.dump() << server->Log();
  }
  // The limit is above the 200 rows expected, so that entries too many would show as well. The
  // runs are alike, but each has a ticket of its own and so counts as a separate entry.
  const Json table = BodyOf(client.Get("/api/v1/table?limit=1000"));
  EXPECT_EQ(table["entries"].size(), answered.size());
  RecordProperty("sent again after a 503 or a lost connection", refusedForNow);

  // The server has to outlive its database: it answers 503 while the database is down and finds it
  // again by itself, as the same process is asked throughout.
  if (postgres_) {
    ASSERT_TRUE(postgres_->Kill());
    const httplib::Result down = client.Get("/healthz");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 503) << down->body;
    ASSERT_TRUE(postgres_->Start());
    EXPECT_TRUE(WaitFor(
        [&] {
          const httplib::Result up = client.Get("/healthz");
          return up && up->status == 200;
        },
        std::chrono::seconds(30)));
  }
}

// The parameter becomes the end of the test's name, which lets a filter choose one database.
INSTANTIATE_TEST_SUITE_P(Databases, ServerOver, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& database) { return database.param; });

// For tests that set all of the server's options themselves and need no more than a folder.
class Server : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(Server, GivesTheGamesPageAndTheTableFromOneOrigin) {
  fs::create_directory(folder_ / "web");
  std::ofstream(folder_ / "web" / "index.html") << "<p>the game</p>\n";
  std::ofstream(folder_ / "web" / "spindropper.wasm") << "\0asm";
  // Lies beside the served folder, one step up from it, where the paths below try to reach.
  std::ofstream(folder_ / "secret") << "not to be served\n";
  ServerProcess server(folder_.Path(), {"--web", (folder_ / "web").string()});
  ASSERT_NE(server.Port(), 0) << server.Log();
  httplib::Client client("127.0.0.1", server.Port());
  const httplib::Result page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>the game</p>\n");
  const httplib::Result wasm = client.Get("/spindropper.wasm");
  ASSERT_TRUE(wasm);
  EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
  // %2e is a dot and %2f a slash, so the climb out of the folder is tried both plainly and
  // encoded. The body is checked as well as the status, since an error page must not carry the
  // text either.
  for (const char* outside :
       {"/../secret", "/%2e%2e/secret", "/web/../../secret", "/..%2fsecret", "//secret"}) {
    const httplib::Result answer = client.Get(outside);
    ASSERT_TRUE(answer) << outside;
    EXPECT_NE(answer->status, 200) << outside;
    EXPECT_THAT(answer->body, ::testing::Not(HasSubstr("not to be served"))) << outside;
  }
  const httplib::Result table = client.Get("/table");
  ASSERT_TRUE(table);
  EXPECT_THAT(table->body, HasSubstr("<a href=\"/\">Play</a>"));

  // A second server in the same folder while the first still runs, so it gets its own database and
  // log. Without --web there is no page to give at the root.
  ServerProcess bare(folder_.Path(), {"--database", (folder_ / "bare.sqlite").string()}, "bare");
  ASSERT_NE(bare.Port(), 0) << bare.Log();
  // httplib does not follow redirects unless told to, so the 302 itself is seen here.
  const httplib::Result root = httplib::Client("127.0.0.1", bare.Port()).Get("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->status, 302);
  EXPECT_EQ(root->get_header_value("Location"), "/table");
}

TEST_F(Server, TheKeyIsMadeOnceKeptToItsOwnerAndSharedByInstances) {
  fs::create_directory(folder_ / "table");
  // The key is made in the database's folder, not the working folder, and its name does not follow
  // that of the database, world.sqlite.
  const fs::path key = folder_ / "table" / "spindropper-world.key";
  std::string made;
  {
    ServerProcess first(folder_.Path(),
                        {"--database", (folder_ / "table" / "world.sqlite").string()});
    ASSERT_NE(first.Port(), 0) << first.Log();
    EXPECT_THAT(first.Log(), HasSubstr("made the ticket key " + key.string()));
    made = ReadText(key);
    // 64 hex digits and a newline. The newline is left off in the search of the log below, where
    // the digits could stand without it.
    EXPECT_EQ(made.size(), 65u);
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THAT(first.Log(), ::testing::Not(HasSubstr(made.substr(0, 64))))
        << "the key is never logged";

    // Another instance with the key checks the tickets the first gives: a run under one is
    // refused for its time, not for its ticket.
    ServerProcess second(
        folder_.Path(),
        {"--database", (folder_ / "other.sqlite").string(), "--key-file", key.string()}, "second");
    ASSERT_NE(second.Port(), 0) << second.Log();
    const Json given =
        BodyOf(httplib::Client("127.0.0.1", first.Port()).Post("/api/v1/runs", "", "text/plain"));
    PlayPlan plan;
    plan.seed = given["seed"];
    plan.ticket = given["ticket"];
    plan.topLevelAfterFrames = 1;
    const httplib::Result sent =
        httplib::Client("127.0.0.1", second.Port())
            .Post("/api/v1/replays", PlayAndRecord(plan).replay, "text/plain");
    ASSERT_TRUE(sent);
    EXPECT_EQ(BodyOf(sent)["error"], "too-fast") << sent->body;
  }
  // The block above has ended both earlier servers, so this one has the database to itself and
  // finds the key beside it.
  ServerProcess again(folder_.Path(), {"--database", (folder_ / "table" / "world.sqlite").string()},
                      "again");
  ASSERT_NE(again.Port(), 0) << again.Log();
  EXPECT_EQ(ReadText(key), made) << "made once";
  EXPECT_THAT(again.Log(), ::testing::Not(HasSubstr("made the ticket key")));
  again.Stop(SIGTERM);

  chmod(key.c_str(), 0644);
  ServerProcess refused(folder_.Path(),
                        {"--database", (folder_ / "table" / "world.sqlite").string()}, "refused");
  EXPECT_EQ(refused.Port(), 0);
  // The constructor saw the end without reaping the child, so the exit code can still be had here.
  // It tells a refusal from a server that was merely slow to listen, which also has port 0.
  const ChildEnd end = refused.Wait();
  EXPECT_EQ(end.exitCode, 1);
  EXPECT_THAT(refused.Log(), HasSubstr("chmod 600 " + key.string()));
}

// The process whose parent is `parent` and whose program is the verifier, or 0.
pid_t VerifierChildOf(pid_t parent) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    // The link cannot be read when the process has ended meanwhile or is closed to this user; such
    // entries are passed over. A child that has not yet changed to its new program still shows the
    // server's name and is not taken for the verifier.
    const fs::path program = fs::read_symlink(entry.path() / "exe", error);
    if (error || program.filename() != "spindropper-verify") continue;
    const std::string status = ReadText(entry.path() / "status");
    const std::size_t at = status.find("PPid:\t");
    if (at != std::string::npos && std::stoi(status.substr(at + 6)) == parent) {
      return std::stoi(name);
    }
  }
  return 0;
}

// Whether the process has ended (gone, or a zombie nobody has reaped yet).
bool Ended(pid_t pid) {
  // Once its server is gone the verifier belongs to another process, which may be slow to reap it.
  // A zombie runs no more and so counts as ended.
  const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
  return status.empty() || status.find("State:\tZ") != std::string::npos;
}

TEST_F(Server, AKilledInstancesVerifierEndsWithIt) {
  // The run below claims three hours and is sent at once, which would be refused as too-fast
  // without --accept-fast-runs.
  ServerProcess server(folder_.Path(), {"--workers", "1", "--accept-fast-runs"});
  ASSERT_NE(server.Port(), 0) << server.Log();
  httplib::Client client("127.0.0.1", server.Port());
  const Json given = BodyOf(client.Post("/api/v1/runs", "", "text/plain"));
  ASSERT_TRUE(given.contains("ticket"));
  // Three hours of the title's gliding prompt: three seconds of a verifier's time, which it does
  // not live to see.
  const std::string replay = "replay 2 data " + given["data"].get<std::string>() + " ticket " +
                             given["ticket"].get<std::string>() + "\nseed " +
                             std::to_string(given["seed"].get<int>()) + "\nstop 756000\n";
  const httplib::Result sent = client.Post("/api/v1/replays", replay, "text/plain");
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->status, 202) << sent->body;
  pid_t verifier = 0;
  ASSERT_TRUE(WaitFor([&] { return (verifier = VerifierChildOf(server.Pid())) != 0; },
                      std::chrono::seconds(30)));
  server.Stop(SIGKILL);
  // One second is less than the three the verification needs, so a verifier that merely finished
  // its work would not pass for one that ended with its server.
  EXPECT_TRUE(WaitFor([&] { return Ended(verifier); }, std::chrono::seconds(1)))
      << "the verifier " << verifier << " outlived its server";
}

TEST_F(Server, StopsOnSigtermLettingItsVerificationsEnd) {
  ServerProcess server(folder_.Path(), {});
  ASSERT_NE(server.Port(), 0) << server.Log();
  // An exit with code 0 shows that the server handled the signal; one killed by it would have no
  // exit code of its own.
  const ChildEnd end = server.Stop(SIGTERM);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_THAT(server.Log(), HasSubstr("stopping on Terminated"));
  EXPECT_TRUE(fs::exists(folder_ / "spindropper-world.sqlite"))
      << "alone, with no options, it keeps its table in its working folder";
}

}  // namespace
