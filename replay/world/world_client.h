#pragma once
// The calls a player's program makes to a world table server, over HTTP(S) with libcurl: a
// ticket for a run, a replay sent, the table read, a replay fetched to watch. Each call is
// bounded in time and in the size of what it takes in, and can be called off from another thread
// (a program that ends does not wait on the network). Only http and https are spoken, redirects
// are not followed, and nothing a server answers is used before world_api.h has read it.

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/world/world_api.h"

// What became of one request.
struct HttpExchange {
  long status = 0;      // the HTTP status; 0 when no answer came
  std::string body;     // the answer's body, at most the limit asked for
  std::string failure;  // why no answer came (refused, timed out, too large, called off)
  std::optional<int> retryAfterSeconds;  // from a 429's or 503's Retry-After
  bool Answered() const { return status != 0; }
};

struct HttpRequest {
  std::string url;
  std::string method = "GET";  // GET or POST
  std::string contentType;     // of the body, for a POST
  std::string_view body;
  int timeoutMs = 10'000;  // the whole exchange, the connection included
  std::size_t mostAnswerBytes = std::size_t(1) << 20;
};

class WorldClient {
 public:
  // `url` as WorldUrlProblem accepts it.
  explicit WorldClient(std::string_view url);

  const std::string& Base() const { return base_; }

  HttpExchange Exchange(const HttpRequest& request) const;

  // A ticket for a new run, waiting at most `timeoutMs`.
  WorldAnswer<WorldTicket> RequestTicket(WorldSeed seed, int timeoutMs) const;

  // What became of a replay sent.
  struct Sent {
    enum class Outcome : uint8_t {
      kStored,   // the server keeps it (202): `replayId`
      kRefused,  // the server will never take it (a 4xx): `reason`
      kFailed,   // no answer, or one that may change (5xx, 429): send it again later
    };
    Outcome outcome = Outcome::kFailed;
    std::string replayId;
    std::string reason;
    std::optional<int> retryAfterSeconds;
  };
  Sent SendReplay(std::string_view replay, int timeoutMs) const;

  WorldAnswer<std::vector<WorldTableEntry>> FetchTable(bool today, int timeoutMs) const;

  // The text at a URL of this server or any other (a replay to watch), at most `mostBytes`.
  WorldAnswer<std::string> FetchText(const std::string& url, std::size_t mostBytes,
                                     int timeoutMs) const;

  // Calls off every request of this client under way, from any thread, and every later one.
  void CallOff() { calledOff_ = true; }

 private:
  std::string base_;
  mutable std::atomic<bool> calledOff_{false};
};

// The longest replay a program sends or fetches: a run of many hours is well under it.
inline constexpr std::size_t kLongestWorldReplayBytes = std::size_t(8) << 20;
