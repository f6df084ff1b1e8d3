#pragma once
// The world table's HTTP API, under /api/v1/, and the instance's own pages: every request the
// server takes, as plain values in and out, so that the routes are tested and fuzzed without a
// socket (http_server.h carries them over HTTP).
//
//   POST /api/v1/runs                a ticket: today's seed or a fresh one         201
//   POST /api/v1/replays             a replay, stored for verification             202
//   GET  /api/v1/replays/ID          its state, the reason, the entries it made    200
//   GET  /api/v1/replays/ID/file     the replay itself                             200
//   GET  /api/v1/table               the world table; ?day=today for today's       200
//   GET  /table                      the same as a page, with a watch link a row   200
//   GET  /healthz                    the database answers                          200 / 503
//   GET  /metrics                    Prometheus text                               200
//
// docs/server.md has every field and every error.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/metrics.h"
#include "server/storage.h"
#include "server/submission.h"
#include "server/tickets.h"

struct ApiRequest {
  std::string method;                                      // "GET", "POST", ...
  std::string path;                                        // without the query
  std::vector<std::pair<std::string, std::string>> query;  // decoded
  std::string body;
  // Who sent it (client_address.h), for the limit of replays per address.
  std::string clientAddress;
  int64_t nowMs = 0;  // Unix time

  // The value of the first query field of the name; nothing when there is none.
  const std::string* Query(std::string_view name) const;
};

struct ApiResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct ApiSettings {
  uint64_t dataFileHash = 0;
  SubmissionRules submission;
  // Replays one address may send in a minute; 0: no limit.
  int replaysPerMinute = 20;
  // Where the table page's watch links go: the game's page (?watch=ID) when the server serves
  // it, else the replay file.
  bool servesGamePage = false;
  // Where a failure of the database is told, with its own words; none: nowhere.
  std::function<void(const std::string& line)> log;
};

class Api {
 public:
  Api(Storage& storage, const TicketKey& key, ApiSettings settings, Metrics& metrics,
      std::function<void()> replayStored = {});

  ApiResponse Handle(const ApiRequest& request);

  // The route a request is counted under in the metrics ("/api/v1/replays/:id"), or "other".
  static std::string RouteOf(std::string_view method, std::string_view path);

 private:
  ApiResponse GiveTicket(const ApiRequest& request);
  ApiResponse TakeReplay(const ApiRequest& request);
  ApiResponse ShowReplay(std::string_view id);
  ApiResponse ReplayFile(std::string_view id);
  ApiResponse ShowTable(const ApiRequest& request, bool asPage);
  ApiResponse Health();
  ApiResponse MetricsText();

  Storage& storage_;
  const TicketKey& key_;
  ApiSettings settings_;
  Metrics& metrics_;
  std::function<void()> replayStored_;
  // The tables last answered, each with the table's version it was read at: while the database
  // gives the same version, the answer is the same, and only the version is asked for.
  struct CachedTable {
    int64_t version = 0;
    std::string body;
  };
  std::mutex tablesMutex_;
  std::map<std::string, CachedTable> tables_;
};

// The largest body of POST /api/v1/runs.
inline constexpr std::size_t kTicketRequestMaxBytes = 4096;
// The table gives this many entries unless ?limit= asks for another number, up to the most.
inline constexpr int kTableDefaultLimit = 100;
inline constexpr int kTableMostLimit = 1000;
