// The API's answers to good and bad requests, route by route, on a SQLite table of the test's
// own: the requests as the HTTP server hands them over, without a socket.

#include "server/api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "replay/replay_format.h"
#include "tests/support/temp_folder.h"

namespace {

using Json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// The leading zeros are deliberate test data: a ticket must show this hash as all sixteen digits,
// "00000000cafe1234".
constexpr uint64_t kData = 0x00000000cafe1234ull;
constexpr int64_t kNowMs = 1'798'106'400'000;  // 2026-12-24T10:00:00Z

// One fixed key, so a ticket signed by the fixture opens in the Api, and one given by the Api
// opens in the test.
std::array<uint8_t, kTicketKeyBytes> Key() {
  std::array<uint8_t, kTicketKeyBytes> key{};
  key.fill(7);
  return key;
}

// Every test gets an Api over a new database in its own folder. The fixture keeps the key, the
// storage and the wake counter at hand, so a test can open a ticket, stand in for a worker or
// count wakes beside the requests it sends.
class Routes : public ::testing::Test {
 protected:
  void SetUp() override { Make(false); }

  // Builds the Api anew over the same database file. A test may call it again to change the
  // setting in mid-course: what was stored before stays, and only the answers differ.
  void Make(bool servesGamePage) {
    // The old Api goes first, since the assignment below destroys the storage it was built on.
    api_.reset();
    storage_ = OpenStorage((folder_ / "world.sqlite").string(), 2);
    ApiSettings settings;
    settings.dataFileHash = kData;
    // Low enough to reach in a few sends. A test that needs more than three replays has to change
    // the address or the minute.
    settings.replaysPerMinute = 3;
    settings.servesGamePage = servesGamePage;
    api_ = std::make_unique<Api>(*storage_, key_, settings, metrics_, [this] { ++wakes_; });
  }

  // Hands one request straight to the Api. The time is part of the request, so a test moves the
  // clock by passing another `nowMs` and never waits; the defaults keep every plain call at one
  // moment and from one address.
  ApiResponse Send(const std::string& method, const std::string& path, const std::string& body = "",
                   std::vector<std::pair<std::string, std::string>> query = {},
                   int64_t nowMs = kNowMs, const std::string& from = "198.51.100.1") {
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.query = std::move(query);
    request.body = body;
    request.clientAddress = from;
    request.nowMs = nowMs;
    return api_->Handle(request);
  }

  static Json Body(const ApiResponse& response) {
    // With exceptions off, a body that is not JSON gives a discarded value instead of a throw,
    // which is what the test of bad requests looks for.
    return Json::parse(response.body, nullptr, false);
  }

  // The first field of exactly this name, case included. A missing header gives an empty string,
  // so comparing it with the expected value fails the test without a crash.
  static std::string Header(const ApiResponse& response, const std::string& name) {
    for (const auto& [field, value] : response.headers) {
      if (field == name) return value;
    }
    return {};
  }

  // A replay of a minute's run under a ticket given two minutes before `kNowMs`.
  std::string Replay(uint32_t seed = 4217, const std::string& more = "") {
    TicketFields fields;
    fields.seed = seed;
    fields.dataFileHash = kData;
    fields.issuedMs = kNowMs - 120'000;
    // A new nonce for each call makes each replay a different text, even for one seed. A test that
    // wants to send the same replay twice must keep the string.
    fields.nonce = nonce_++;
    return ReplayHeaderLine(kData, key_.Sign(fields)) + "\nseed " + std::to_string(seed) +
           "\nkey 1000 Enter\nkey 4200 Enter\n" + more;
  }

  // What a worker does with a stored replay: verified, with one entry.
  void Verify(const std::string& name, int seconds) {
    // Takes whichever job the storage hands out, so the caller should have one replay queued. A
    // failed ASSERT leaves only this helper; the test itself goes on.
    const std::optional<Job> job = storage_->TakeJob("worker", kNowMs, 30'000);
    ASSERT_TRUE(job);
    Verdict verdict;
    verdict.verified = true;
    EntryToStore entry;
    entry.ordinal = 1;
    entry.place = 2;
    entry.name = name;
    entry.seconds = seconds;
    entry.rankingKey = seconds;
    // The number is not padded: 42 gives "00:00.42", the text the tests expect, so pass two
    // digits.
    entry.time = "00:00." + std::to_string(seconds);
    entry.playedMs = kNowMs - 60'000;
    verdict.entries.push_back(entry);
    ASSERT_TRUE(storage_->FinishJob(*job, "worker", verdict));
  }

  // Members are destroyed from the last to the first: the Api goes before the storage, and the
  // storage before the folder that holds its file.
  TempFolder folder_;
  TicketKey key_{Key()};
  Metrics metrics_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<Api> api_;
  int wakes_ = 0;
  uint64_t nonce_ = 1;
};

TEST_F(Routes, ATicketOfAFreshSeedOrOfTodays) {
  const ApiResponse fresh = Send("POST", "/api/v1/runs");
  ASSERT_EQ(fresh.status, 201) << fresh.body;
  const Json ticket = Body(fresh);
  // Opening the ticket with the fixture's key gives the signed fields, so the readable JSON is
  // checked against what the signature covers.
  const std::optional<TicketFields> fields = key_.Open(ticket["ticket"].get<std::string>());
  ASSERT_TRUE(fields);
  EXPECT_EQ(ticket["seed"], fields->seed);
  EXPECT_EQ(ticket["data"], "00000000cafe1234");
  EXPECT_EQ(ticket["issued"], "2026-12-24T10:00:00.000Z");
  // A ticket lasts seven days: given on the 24th at 10:00, it ends on the 31st at 10:00.
  EXPECT_EQ(ticket["expires"], "2026-12-31T10:00:00.000Z");
  EXPECT_TRUE(ticket["day"].is_null());
  EXPECT_EQ(fields->issuedMs, kNowMs);

  // The day's seed can be asked for in a JSON body or in the query, and both ways must give the
  // same day and seed.
  for (const ApiResponse& today : {Send("POST", "/api/v1/runs", "{\"seed\": \"today\"}"),
                                   Send("POST", "/api/v1/runs", "", {{"seed", "today"}})}) {
    ASSERT_EQ(today.status, 201) << today.body;
    EXPECT_EQ(Body(today)["day"], "2026-12-24");
    EXPECT_EQ(Body(today)["seed"], key_.SeedOfDay("2026-12-24"));
  }
  // Both requests carry the same time, so the tickets have to differ by more than the moment of
  // issue.
  EXPECT_NE(Body(Send("POST", "/api/v1/runs"))["ticket"], ticket["ticket"]);
}

TEST_F(Routes, BadRequestsForATicket) {
  struct Case {
    std::string method;
    std::string body;
    int status;
    const char* error;
  };
  // The bodies fail at different depths: a wrong word, a wrong type, an array for an object and
  // JSON cut short. The 5000 spaces are not JSON either, but the answer must be about their size.
  const std::vector<Case> cases = {
      {"POST", "{\"seed\": \"tomorrow\"}", 400, "malformed"},
      {"POST", "{\"seed\": 5}", 400, "malformed"},
      {"POST", "[1, 2]", 400, "malformed"},
      {"POST", "{\"seed\": ", 400, "malformed"},
      {"POST", std::string(5000, ' '), 413, "too-large"},
      {"GET", "", 405, "method-not-allowed"},
  };
  for (const Case& c : cases) {
    const ApiResponse response = Send(c.method, "/api/v1/runs", c.body);
    EXPECT_EQ(response.status, c.status) << c.body;
    EXPECT_EQ(Body(response)["error"], c.error) << c.body;
  }
  EXPECT_EQ(Header(Send("GET", "/api/v1/runs"), "Allow"), "POST");
}

TEST_F(Routes, AReplayIsStoredOnceAndAnsweredWithItsId) {
  // Kept in a variable because a second call of Replay() would carry another nonce and count as a
  // new replay.
  const std::string replay = Replay();
  const ApiResponse taken = Send("POST", "/api/v1/replays", replay);
  ASSERT_EQ(taken.status, 202) << taken.body;
  const std::string id = Body(taken)["id"];
  EXPECT_EQ(Body(taken)["state"], "queued");
  EXPECT_EQ(Header(taken, "Location"), "/api/v1/replays/" + id);
  EXPECT_EQ(wakes_, 1) << "a worker is woken";

  const ApiResponse again = Send("POST", "/api/v1/replays", replay);
  EXPECT_EQ(again.status, 202);
  // The same bytes again are no error: the sender gets the first id back, so a send can be
  // repeated after a lost answer.
  EXPECT_EQ(Body(again)["id"], id);
  EXPECT_EQ(wakes_, 1) << "nothing new to verify";

  const ApiResponse shown = Send("GET", "/api/v1/replays/" + id);
  ASSERT_EQ(shown.status, 200);
  // The whole object is compared, so an extra or missing field fails too. A queued replay shows a
  // null reason and an empty list, not absent fields.
  EXPECT_EQ(Body(shown), Json::parse(R"({"id": ")" + id +
                                     R"(", "state": "queued", "reason": null, "entries": []})"));
  const ApiResponse file = Send("GET", "/api/v1/replays/" + id + "/file");
  ASSERT_EQ(file.status, 200);
  EXPECT_EQ(file.body, replay);
  EXPECT_EQ(file.contentType, "text/plain; charset=utf-8");
}

TEST_F(Routes, AReplayRefusedSaysWhyAndWhere) {
  const ApiResponse malformed = Send("POST", "/api/v1/replays", Replay(4217, "key 5000 Entr\n"));
  EXPECT_EQ(malformed.status, 400);
  EXPECT_EQ(Body(malformed)["error"], "malformed");
  EXPECT_EQ(Body(malformed)["line"], 5);
  EXPECT_THAT(Body(malformed)["reason"].get<std::string>(), HasSubstr("line 5: "));
  std::string otherSeed = Replay();
  // Only the seed line changes, while the ticket stays signed for 4217. The text still parses,
  // hence 422 and not 400, and the fault belongs to no single line.
  otherSeed.replace(otherSeed.find("seed 4217"), 9, "seed 4218");
  const ApiResponse seed = Send("POST", "/api/v1/replays", otherSeed);
  EXPECT_EQ(seed.status, 422);
  EXPECT_EQ(Body(seed)["error"], "wrong-seed");
  EXPECT_FALSE(Body(seed).contains("line"));
  EXPECT_EQ(storage_->Counts().queued, 0) << "nothing refused is stored";
}

TEST_F(Routes, AnAddressMaySendSoManyReplaysAMinute) {
  // `kNowMs` falls on a whole minute, so these three sends use up the allowance of the minute that
  // starts at 10:00:00.
  for (int sent = 1; sent <= 3; ++sent) {
    EXPECT_EQ(Send("POST", "/api/v1/replays", Replay()).status, 202) << sent;
  }
  // 2026-12-24T10:00:40: the minute has 20 seconds to go.
  const ApiResponse refused = Send("POST", "/api/v1/replays", Replay(), {}, kNowMs + 40'000);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(Body(refused)["error"], "too-many");
  EXPECT_EQ(Header(refused, "Retry-After"), "20");
  EXPECT_EQ(Send("POST", "/api/v1/replays", Replay(), {}, kNowMs + 40'000, "198.51.100.2").status,
            202)
      << "another address";
  EXPECT_EQ(Send("POST", "/api/v1/replays", Replay(), {}, kNowMs + 60'000).status, 202)
      << "the next minute";
  // A bad request counts as well: sending garbage does not get round the limit.
  for (int sent = 0; sent < 3; ++sent) Send("POST", "/api/v1/replays", "junk", {}, kNowMs, "::1");
  EXPECT_EQ(Send("POST", "/api/v1/replays", Replay(), {}, kNowMs, "::2").status, 429)
      << "::1 and ::2 are one /64";
}

TEST_F(Routes, AVerifiedRunInTheReplaysAnswerAndTheTable) {
  const std::string id = Body(Send("POST", "/api/v1/replays", Replay()))["id"];
  // A queued replay must not show in the table, as JSON or as a page, until a worker has verified
  // it.
  EXPECT_TRUE(Body(Send("GET", "/api/v1/table"))["entries"].empty());
  EXPECT_THAT(Send("GET", "/table").body, HasSubstr("No entries yet."));
  Verify("JOÃO", 42);
  const Json replay = Body(Send("GET", "/api/v1/replays/" + id));
  EXPECT_EQ(replay["state"], "verified");
  ASSERT_EQ(replay["entries"].size(), 1u);
  // Place 2 is the run's place in its own game's table, as Verify gave it. The world table below
  // ranks the same run 1, as its only entry.
  EXPECT_EQ(replay["entries"][0],
            Json::parse(R"({"name": "JOÃO", "time": "00:00.42", "date": "2026-12-24T09:59:00.000Z",
                            "game": 1, "place": 2, "replay": ")" +
                        id + "\"}"));

  const ApiResponse table = Send("GET", "/api/v1/table");
  ASSERT_EQ(table.status, 200);
  EXPECT_EQ(Body(table), Json::parse(R"({"day": null, "entries": [{"rank": 1, "name": "JOÃO",
                                         "time": "00:00.42", "date": "2026-12-24T09:59:00.000Z",
                                         "replay": ")" +
                                     id + "\"}]}"));
  EXPECT_EQ(Header(table, "Access-Control-Allow-Origin"), "*");
  // The replay's ticket has a seed of its own, not the day's, so the run counts in the full table
  // and stays out of today's.
  const ApiResponse today = Send("GET", "/api/v1/table", "", {{"day", "today"}});
  EXPECT_EQ(Body(today)["day"], "2026-12-24");
  EXPECT_TRUE(Body(today)["entries"].empty()) << "a fresh seed's run is not today's";
}

TEST_F(Routes, BadTableAndReplayRequests) {
  struct Case {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    int status;
  };
  // The limits 0 and 1001 lie just outside what is accepted, "10x" starts as a number but does not
  // end as one, and 30 February has the right form but is no date. An id in capitals is unknown,
  // not malformed.
  const std::vector<Case> cases = {
      {"GET", "/api/v1/table", {{"day", "yesterday"}}, 400},
      {"GET", "/api/v1/table", {{"day", "2026-02-30"}}, 400},
      {"GET", "/api/v1/table", {{"limit", "0"}}, 400},
      {"GET", "/api/v1/table", {{"limit", "1001"}}, 400},
      {"GET", "/api/v1/table", {{"limit", "10x"}}, 400},
      {"GET", "/api/v1/table", {{"day", "2026-12-23"}, {"limit", "5"}}, 200},
      {"POST", "/api/v1/table", {}, 405},
      {"GET", "/api/v1/replays/0123456789abcdef", {}, 404},
      {"GET", "/api/v1/replays/0123456789abcdef/file", {}, 404},
      {"GET", "/api/v1/replays/0123456789ABCDEF", {}, 404},
      {"GET", "/api/v1/replays/../../etc/passwd", {}, 404},
      {"GET", "/api/v1/replays/", {}, 404},
      {"DELETE", "/api/v1/replays/0123456789abcdef", {}, 405},
      {"PUT", "/api/v1/replays", {}, 405},
      {"GET", "/api/v2/table", {}, 404},
      {"GET", "/healthz", {}, 200},
  };
  for (const Case& c : cases) {
    const ApiResponse response = Send(c.method, c.path, "", c.query);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path;
    EXPECT_FALSE(Body(response).is_discarded()) << "every answer is JSON: " << c.path;
  }
}

TEST_F(Routes, ThePageOfTheTableEscapesNamesAndLinksEachRun) {
  const std::string id = Body(Send("POST", "/api/v1/replays", Replay()))["id"];
  // The name holds the four characters that could break out of a table cell or an attribute: <, >,
  // & and the double quote.
  Verify("<b>&\"", 42);
  const ApiResponse page = Send("GET", "/table");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_THAT(page.body, HasSubstr("<td>&lt;b&gt;&amp;&quot;</td>"));
  EXPECT_THAT(page.body, Not(HasSubstr("<b>&")));
  EXPECT_THAT(page.body, HasSubstr("<a href=\"/api/v1/replays/" + id + "/file\">watch</a>"));

  // The run stored above is still in the database; with the game page served, its link leads to
  // the game and no longer to the file.
  Make(true);
  const ApiResponse withGame = Send("GET", "/table", "", {{"day", "today"}});
  // The apostrophe in the heading is escaped as well. The list below it is empty because the run
  // was not played on the day's seed.
  EXPECT_THAT(withGame.body, HasSubstr("<h1>Spindropper: Today&#39;s table, 2026-12-24</h1>"));
  EXPECT_THAT(withGame.body, HasSubstr("No entries yet."));
  EXPECT_THAT(Send("GET", "/table").body, HasSubstr("<a href=\"/?watch=" + id + "\">watch</a>"));
}

TEST_F(Routes, MetricsCountRequestsTicketsAndRefusals) {
  Send("POST", "/api/v1/runs");
  Send("POST", "/api/v1/replays", Replay());
  // Format 9 is refused as newer than the server knows. The count of 202 answers below must stay
  // at 1, so this one goes under another status.
  Send("POST", "/api/v1/replays", "replay 9 data x\n");
  Send("GET", "/api/v1/replays/0123456789abcdef");
  const ApiResponse metrics = Send("GET", "/metrics");
  ASSERT_EQ(metrics.status, 200);
  EXPECT_EQ(metrics.contentType, "text/plain; version=0.0.4; charset=utf-8");
  // The unknown id is counted under ":id", so requests for many ids add to one series and do not
  // start a new one each.
  for (const char* line : {
           "spindropper_tickets_total 1\n",
           "spindropper_replays_stored_total 1\n",
           "spindropper_replays_refused_total{reason=\"newer-format\"} 1\n",
           "spindropper_http_requests_total{route=\"POST /api/v1/replays\",status=\"202\"} 1\n",
           "spindropper_http_requests_total{route=\"GET /api/v1/replays/:id\",status=\"404\"} 1\n",
           "spindropper_replays{state=\"queued\"} 1\n",
           "spindropper_table_entries 0\n",
       }) {
    EXPECT_THAT(metrics.body, HasSubstr(line));
  }
}

}  // namespace
