// The players' side of the world table against servers that misbehave: answers read as untrusted
// (a ticket that is no ticket, a name with terminal codes in it), a server that never answers a
// ticket's request (the start waits a second at most), answers too large, refusals and "later".
// The outbox's own rules are in outbox_test.cpp; the runs sent to the real server are in
// world_server_test.cpp.

#include "replay/world/world_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/world/world_api.h"
#include "tests/support/canned_http_server.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The body and headers are taken by value and moved in, so the temporaries built by the cases are
// not copied again. A header is one whole line, name and value together, as in the Retry-After
// cases.
CannedAnswer Answer(int status, std::string body, std::vector<std::string> headers = {}) {
  CannedAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.headers = std::move(headers);
  return answer;
}

// Used both by the parser's test and by the test that fetches a ticket over HTTP. A change to a
// field here must be repeated in the expectations of the first, and a change to the seed in those
// of both.
const std::string kGoodTicket =
    R"({"ticket": "1.4217.af7a657bba479b4e.17665.fresh.3f9c0a1b.k0Zc_-", "seed": 4217,
        "data": "af7a657bba479b4e", "issued": "2026-12-24T10:00:00.123Z"})";

TEST(WorldAnswers, ATicketIsTakenOnlyWhenEveryFieldIsRight) {
  const WorldAnswer<WorldTicket> good = ParseTicketAnswer(kGoodTicket);
  // An assertion, not an expectation: the next lines dereference the value, which must not happen
  // when it is empty.
  ASSERT_TRUE(good.value) << good.error;
  EXPECT_EQ(good.value->ticket, "1.4217.af7a657bba479b4e.17665.fresh.3f9c0a1b.k0Zc_-");
  EXPECT_EQ(good.value->seed, 4217u);
  EXPECT_EQ(good.value->dataFileHash, 0xaf7a657bba479b4eull);
  EXPECT_EQ(good.value->issued, "2026-12-24T10:00:00.123Z");

  // The seed row's 8640000 is 24 * 60 * 60 * 100, the hundredths of a second in a day, so as a
  // time of day it is already the next midnight.
  const struct {
    const char* what;
    std::string body;
  } bad[] = {
      {"not JSON", "<html>ticket</html>"},
      {"a list", "[1, 2]"},
      {"no ticket", R"({"seed": 1, "data": "af7a657bba479b4e"})"},
      {"a ticket a replay's line cannot carry",
       R"({"ticket": "../../x y", "seed": 1, "data": "af7a657bba479b4e"})"},
      {"a ticket too long",
       R"({"ticket": ")" + std::string(513, 'a') + R"(", "seed": 1, "data": "af7a657bba479b4e"})"},
      {"a seed past midnight", R"({"ticket": "t", "seed": 8640000, "data": "af7a657bba479b4e"})"},
      {"a negative seed", R"({"ticket": "t", "seed": -1, "data": "af7a657bba479b4e"})"},
      {"a seed in quotes", R"({"ticket": "t", "seed": "12", "data": "af7a657bba479b4e"})"},
      {"a short hash", R"({"ticket": "t", "seed": 12, "data": "af7a657b"})"},
      {"a hash of other letters", R"({"ticket": "t", "seed": 12, "data": "xf7a657bba479b4e"})"},
  };
  for (const auto& c : bad) {
    // A refusal has two halves: no value, and an error text that is not empty, so the caller has
    // something to report.
    const WorldAnswer<WorldTicket> answer = ParseTicketAnswer(c.body);
    EXPECT_FALSE(answer.value) << c.what;
    EXPECT_FALSE(answer.error.empty()) << c.what;
  }
}

TEST(WorldAnswers, TheTableReachesTheTerminalWithoutItsControlCodes) {
  // The control codes are written as JSON escapes inside a raw string, so they become real bytes
  // only once the JSON is decoded; cleaning the text before decoding would miss them. Four
  // elements go in and three come out: the bare string is dropped, while an object with bad fields
  // keeps its row and has those fields blanked.
  const WorldAnswer<std::vector<WorldTableEntry>> table = ParseTableAnswer(
      R"({"entries": [
          {"rank": 1, "name": "JOÃO", "time": "00:01.23", "date": "2026-12-24", "replay": "5e0b9c"},
          {"rank": 2, "name": "\u001b]0;owned\u0007X\u001b[2J", "time": "00:01.02",
           "date": "2026-12-24", "replay": "../../etc/passwd"},
          "not an entry",
          {"rank": "3", "name": 7}]})");
  ASSERT_TRUE(table.value) << table.error;
  ASSERT_EQ(table.value->size(), 3u);
  // After the drop, entries[2] is the fourth element of the input. Its rank in quotes is not
  // converted but reads as 0, and its numeric name reads as empty.
  const std::vector<WorldTableEntry>& entries = *table.value;
  EXPECT_EQ(entries[0].name, "JOÃO");
  EXPECT_EQ(entries[0].replay, "5e0b9c");
  EXPECT_EQ(entries[1].name.find('\x1b'), std::string::npos);
  EXPECT_EQ(entries[1].name.find('\x07'), std::string::npos);
  EXPECT_NE(entries[1].name.find("]0;owned"), std::string::npos) << "the visible text stays";
  EXPECT_EQ(entries[1].replay, "") << "an id that is no id goes into no address";
  EXPECT_EQ(entries[2].rank, 0);
  EXPECT_EQ(entries[2].name, "");

  // EF BF BD is U+FFFD, the replacement character. The well-formed pair C2 9B is one character and
  // gives one replacement, while malformed input gives one for each byte: C0 AF two, ED A0 80
  // three. The literals before "1m" are split because a hex escape would otherwise take the 1 as
  // another digit.
  const struct {
    std::string in;
    std::string out;
  } texts[] = {
      {"ANA", "ANA"},
      {"não", "não"},
      {"a\x1b[31mb", "a\xEF\xBF\xBD[31mb"},
      {"\xC2\x9B"
       "1m",
       "\xEF\xBF\xBD"
       "1m"},                                                    // C1's CSI
      {"\xC3", "\xEF\xBF\xBD"},                                  // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong slash
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
  };
  for (const auto& t : texts) EXPECT_EQ(TerminalSafe(t.in), t.out) << t.in;
  // The length counts characters, not bytes: the Ã takes two bytes in UTF-8, so the string has
  // five bytes and four characters.
  EXPECT_EQ(Utf8Length("JOÃO"), 4u);

  EXPECT_EQ(RefusalReason(R"({"error": "too-fast", "reason": "the run lasts 60 s"})"),
            "the run lasts 60 s (too-fast)");
  EXPECT_EQ(RefusalReason(R"({"error": "malformed", "reason": "unknown key", "line": 3})"),
            "line 3: unknown key (malformed)");
  // A body that is not JSON is shown as text, with the newline turned into a space and the escape
  // byte replaced.
  EXPECT_EQ(RefusalReason("plain\ntext\x1b"), "plain text\xEF\xBF\xBD");
  EXPECT_EQ(RefusalReason(std::string(1000, 'x')).size(), 303u);
}

TEST(WorldAddresses, UrlsAndWatchLinks) {
  EXPECT_FALSE(WorldUrlProblem("http://127.0.0.1:8470"));
  EXPECT_FALSE(WorldUrlProblem("https://spiders.example.org/world/"));
  for (const char* bad :
       {"", "127.0.0.1:8470", "ftp://x", "file:///etc/passwd", "http://", "http://:80",
        "http://a b", "http://x/?q=1", "http://x/#a", "http://x\n"}) {
    EXPECT_TRUE(WorldUrlProblem(bad)) << bad;
  }
  EXPECT_EQ(WorldBase("http://x:1/world///"), "http://x:1/world");

  const std::string base = "http://w:8470";
  // A watch link loses its query and the last part of its path before the API path is added, so
  // "/game/index.html" becomes "/game/api/v1/...". A bare id is put on the base instead, and an
  // ordinary address passes through unchanged.
  const struct {
    std::string given;
    std::optional<std::string> url;
  } cases[] = {
      {"http://h/?watch=5e0b", "http://h/api/v1/replays/5e0b/file"},
      {"http://h/game/index.html?x=1&watch=5e0b", "http://h/game/api/v1/replays/5e0b/file"},
      {"http://h:9/api/v1/replays/5e0b", "http://h:9/api/v1/replays/5e0b/file"},
      {"http://h/api/v1/replays/5e0b/file", "http://h/api/v1/replays/5e0b/file"},
      {"https://files.example/run.replay", "https://files.example/run.replay"},
      {"http://h/?watch=../x", "http://h/?watch=../x"},  // no id: the page itself, as given
      {"5e0b9c2d", "http://w:8470/api/v1/replays/5e0b9c2d/file"},
      {"../etc/passwd", std::nullopt},
      {"http://h/a b", std::nullopt},
      {"http:///x.html?watch=5e0b", std::nullopt},  // no server: not "http:/api/v1/..."
      {"https://:80/?watch=5e0b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplayUrlFor(c.given, base), c.url) << c.given;
  EXPECT_EQ(ReplayUrlFor("5e0b9c2d", ""), std::nullopt) << "an id needs a world table";
}

TEST(WorldClient, TheTicketIsAskedForOnceAndTakenAsGiven) {
  CannedHttpServer server([](const CannedRequest&) { return Answer(201, kGoodTicket); });
  ASSERT_FALSE(server.Url().empty());
  // The extra slash must not reach the request: the target expected below starts with a single
  // one.
  const WorldClient client(server.Url() + "/");
  const WorldAnswer<WorldTicket> ticket = client.RequestTicket(WorldSeed::kToday, 5000);
  ASSERT_TRUE(ticket.value) << ticket.error;
  EXPECT_EQ(ticket.value->seed, 4217u);
  const std::vector<CannedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/v1/runs");
  EXPECT_EQ(requests[0].body, R"({"seed":"today"})");
}

TEST(WorldClient, AServerThatNeverAnswersCostsTheStartOneSecond) {
  for (const bool accepts : {true, false}) {
    SCOPED_TRACE(accepts ? "a server that takes the request" : "a port that takes connections");
    // Optionals, so that each round starts only the server it needs and keeps it alive until the
    // request has ended.
    std::optional<CannedHttpServer> server;
    std::optional<SilentPort> port;
    std::string url;
    if (accepts) {
      server.emplace([](const CannedRequest&) {
        CannedAnswer never = Answer(201, "");
        never.silent = true;
        return never;
      });
      url = server->Url();
    } else {
      port.emplace();
      url = port->Url();
    }
    ASSERT_FALSE(url.empty());
    const auto start = std::chrono::steady_clock::now();
    const WorldAnswer<WorldTicket> ticket = WorldClient(url).RequestTicket(WorldSeed::kFresh, 1000);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(ticket.value);
    EXPECT_EQ(ticket.error, "no answer within 1000 ms");
    // Ten milliseconds of slack below the limit, for the rounding of clocks and timers.
    EXPECT_GE(waited, std::chrono::milliseconds(990));
    // Generous: the point is that it ends, not how soon on a busy machine.
    EXPECT_LT(waited, std::chrono::seconds(10));
  }
}

TEST(WorldClient, AnAnswerTooLargeIsCutOffAndRefused) {
  CannedHttpServer server([](const CannedRequest&) {
    // 5 << 20 is 5242880 spaces inside an otherwise valid, empty table, so nothing but its size
    // gives a reason to refuse it.
    return Answer(200, R"({"entries": [)" + std::string(5 << 20, ' ') + "]}");
  });
  const WorldAnswer<std::vector<WorldTableEntry>> table =
      WorldClient(server.Url()).FetchTable(false, 10'000);
  EXPECT_FALSE(table.value);
  EXPECT_NE(table.error.find("larger than"), std::string::npos) << table.error;
}

TEST(WorldClient, ASendIsStoredRefusedOrToGoAgain) {
  using Outcome = WorldClient::Sent::Outcome;
  // The status decides the outcome: 202 is stored, 413 and 422 are final, and 408, 429, 500 and
  // 503 leave the replay to go again. The detail is matched as a part of the text, so a bare "413"
  // checks that the status is named when the body gives no reason.
  const struct {
    CannedAnswer answer;
    Outcome outcome;
    std::string detail;  // the id, or a part of the reason
    std::optional<int> retryAfter;
  } cases[] = {
      {Answer(202, R"({"id": "5e0b9c2d4a6f8e10", "state": "queued"})"), Outcome::kStored,
       "5e0b9c2d4a6f8e10", std::nullopt},
      {Answer(202, R"({"id": 42})"), Outcome::kStored, "42", std::nullopt},
      {Answer(422, R"({"error": "wrong-seed", "reason": "the seed is not the ticket's"})"),
       Outcome::kRefused, "the seed is not the ticket's (wrong-seed)", std::nullopt},
      {Answer(413, "too large"), Outcome::kRefused, "413", std::nullopt},
      {Answer(429, R"({"error": "too-many"})", {"Retry-After: 7"}), Outcome::kFailed, "429", 7},
      {Answer(503, "", {"retry-after:  12"}), Outcome::kFailed, "503", 12},
      {Answer(500, "oops"), Outcome::kFailed, "oops", std::nullopt},
      {Answer(408, ""), Outcome::kFailed, "408", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer.status) + " " + c.answer.body);
    // A new server for each case, so the single request counted below belongs to this case and
    // shows that a failed send is not repeated within the call.
    CannedHttpServer server([&](const CannedRequest&) { return c.answer; });
    const WorldClient::Sent sent = WorldClient(server.Url()).SendReplay("replay 2\n", 5000);
    EXPECT_EQ(sent.outcome, c.outcome);
    const std::string detail = c.outcome == Outcome::kStored ? sent.replayId : sent.reason;
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    EXPECT_EQ(sent.retryAfterSeconds, c.retryAfter);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/api/v1/replays");
    EXPECT_EQ(server.Requests()[0].body, "replay 2\n");
  }
  // Here no HTTP answer comes at all, and the outcome must be the same as for a 503.
  const WorldClient::Sent refused = WorldClient(ClosedPortUrl()).SendReplay("replay 2\n", 5000);
  EXPECT_EQ(refused.outcome, Outcome::kFailed) << "no server: the replay goes again later";
}

}  // namespace
