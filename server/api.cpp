/*
 * Turns a request held as plain values into a response. Handle picks the handler by path first and
 * by method second; a handler answers a bad request with an error response, while a StorageError
 * thrown on the way becomes a 503 in Handle. A client gets a signed ticket from GiveTicket, sends
 * the finished replay to TakeReplay, which checks it and stores it as queued, and then follows its
 * state through ShowReplay under the id it was given. The table cache behind tablesMutex_ is the
 * one thing the handlers change in the object itself; everything else they change lies in the
 * storage and the metrics.
 */
#include "server/api.h"

#include <openssl/evp.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "replay/replay_format.h"
#include "server/client_address.h"
#include "server/table_page.h"

namespace {

using Json = nlohmann::json;

// How many ids TakeReplay draws for one replay before it gives up with a StorageError.
constexpr int kStoreAttempts = 3;
constexpr std::size_t kMostCachedTables = 64;

// Compact JSON on one line. The replace handler puts U+FFFD where a string is not valid UTF-8; the
// library's default would throw there, and Handle catches nothing but StorageError.
std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ApiResponse JsonResponse(int status, const Json& body) {
  ApiResponse response;
  response.status = status;
  response.body = Dump(body) + "\n";
  return response;
}

// The shape shared by the JSON errors: a code for programs, a reason for people, and the line of
// the replay at fault when there is one. A line of 0 means none and leaves the field out.
ApiResponse Error(int status, std::string_view code, std::string_view reason, int line = 0) {
  Json body = {{"error", code}, {"reason", reason}};
  if (line > 0) body["line"] = line;
  return JsonResponse(status, body);
}

ApiResponse Refused(const Refusal& refusal) {
  return Error(refusal.status, refusal.code, refusal.reason, refusal.line);
}

// The database's own words (its host, its socket) are for the operator's log, not the client.
ApiResponse Unavailable() {
  ApiResponse response =
      Error(503, "unavailable", "the table's database does not answer: try again in a moment");
  response.headers.emplace_back("Retry-After", "2");
  return response;
}

// Public data that any page may read.
void OpenToEveryPage(ApiResponse& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  // no-cache lets a cache keep the answer but makes it ask again before each use, since a replay's
  // state and the table change under the same address.
  response.headers.emplace_back("Cache-Control", "no-cache");
}

std::string Sha256Hex(std::string_view text) {
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  return HexText(std::span(digest, length));
}

// A replay's id: 16 lower-case hexadecimal digits, nothing else.
bool IsReplayId(std::string_view id) {
  if (id.size() != 16) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// substr cuts off at the end of the text, so a text shorter than the start compares unequal and
// nothing is read past it.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

ApiResponse MethodNotAllowed(std::string_view allowed) {
  ApiResponse response =
      Error(405, "method-not-allowed", "this address takes " + std::string(allowed) + " only");
  response.headers.emplace_back("Allow", std::string(allowed));
  return response;
}

}  // namespace

// The pointer leads into the request's own query list, so it holds no longer than the request
// does.
const std::string* ApiRequest::Query(std::string_view name) const {
  for (const auto& [field, value] : query) {
    if (field == name) return &value;
  }
  return nullptr;
}

// The storage, the key and the metrics are kept by reference and must outlive this object; the
// settings and the callback are its own.
Api::Api(Storage& storage, const TicketKey& key, ApiSettings settings, Metrics& metrics,
         std::function<void()> replayStored)
    : storage_(storage),
      key_(key),
      settings_(std::move(settings)),
      metrics_(metrics),
      replayStored_(std::move(replayStored)) {}

// Gives one of a fixed set of names, with the id replaced by ":id", so that the metrics do not
// grow a new label for every address asked for. HEAD counts as GET. A known path with the wrong
// method comes out as "other": DELETE /table is answered 405 and counted there.
std::string Api::RouteOf(std::string_view method, std::string_view path) {
  const bool get = method == "GET" || method == "HEAD";
  if (method == "POST" && path == "/api/v1/runs") return "POST /api/v1/runs";
  if (method == "POST" && path == "/api/v1/replays") return "POST /api/v1/replays";
  if (get && StartsWith(path, "/api/v1/replays/")) {
    // 16 is the length of "/api/v1/replays/"; Handle cuts at the same place.
    const std::string_view rest = path.substr(16);
    if (IsReplayId(rest)) return "GET /api/v1/replays/:id";
    // 21 is the id's 16 digits and the 5 characters of "/file".
    if (rest.size() == 21 && IsReplayId(rest.substr(0, 16)) && rest.substr(16) == "/file") {
      return "GET /api/v1/replays/:id/file";
    }
  }
  if (get && path == "/api/v1/table") return "GET /api/v1/table";
  if (get && path == "/table") return "GET /table";
  if (get && path == "/healthz") return "GET /healthz";
  if (get && path == "/metrics") return "GET /metrics";
  return "other";
}

ApiResponse Api::Handle(const ApiRequest& request) {
  const std::string_view path = request.path;
  const std::string_view method = request.method;
  const bool get = method == "GET" || method == "HEAD";
  ApiResponse response;
  try {
    if (path == "/api/v1/runs") {
      response = method == "POST" ? GiveTicket(request) : MethodNotAllowed("POST");
    } else if (path == "/api/v1/replays") {
      response = method == "POST" ? TakeReplay(request) : MethodNotAllowed("POST");
    } else if (StartsWith(path, "/api/v1/replays/")) {
      std::string_view id = path.substr(16);
      bool file = false;
      // The size is tested first so that the subtraction cannot wrap below zero. A bare "/file" is
      // left as it is and then fails the id check.
      if (id.size() > 5 && id.substr(id.size() - 5) == "/file") {
        id.remove_suffix(5);
        file = true;
      }
      // The id is checked before the method, so a POST to a malformed id gets 404 and not 405.
      if (!IsReplayId(id)) {
        response = Error(404, "not-found", "no replay has this id");
      } else if (!get) {
        response = MethodNotAllowed("GET");
      } else {
        response = file ? ReplayFile(id) : ShowReplay(id);
      }
    } else if (path == "/api/v1/table" || path == "/table") {
      response = get ? ShowTable(request, path == "/table") : MethodNotAllowed("GET");
    } else if (path == "/healthz") {
      response = get ? Health() : MethodNotAllowed("GET");
    } else if (path == "/metrics") {
      response = get ? MetricsText() : MethodNotAllowed("GET");
    } else {
      response = Error(404, "not-found", "there is nothing at this address");
    }
  } catch (const StorageError& error) {
    // The log is optional, and calling an empty std::function would throw from inside this
    // handler.
    if (settings_.log) settings_.log(std::string(RouteOf(method, path)) + ": " + error.what());
    response = Unavailable();
  }
  // Counted after the catch, so that a request that ended in a 503 is in the metrics too.
  metrics_.Request(RouteOf(method, path), response.status);
  return response;
}

// The seed's kind starts as "fresh", is replaced by ?seed=, and that in turn by the body's "seed"
// field. An empty body is allowed.
ApiResponse Api::GiveTicket(const ApiRequest& request) {
  if (request.body.size() > kTicketRequestMaxBytes) {
    return Error(413, "too-large", "a ticket is asked for with a few bytes of JSON at most");
  }
  std::string seed = "fresh";
  if (const std::string* asked = request.Query("seed")) seed = *asked;
  const bool hasBody = request.body.find_first_not_of(" \t\r\n") != std::string::npos;
  if (hasBody) {
    // The false turns off the parser's exceptions: text that is not JSON comes back as a discarded
    // value and is answered with 400.
    const Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      return Error(400, "malformed",
                   "the body must be a JSON object, such as {\"seed\": \"today\"}");
    }
    if (const auto field = body.find("seed"); field != body.end()) {
      if (!field->is_string()) return Error(400, "malformed", "\"seed\" is \"today\" or \"fresh\"");
      seed = field->get<std::string>();
    }
  }
  // Tested once, after both sources: with ?seed=x and a body of {"seed": "today"} the body wins
  // and the request passes.
  if (seed != "today" && seed != "fresh") {
    return Error(400, "malformed", "\"seed\" is \"today\" or \"fresh\"");
  }
  TicketFields fields;
  fields.issuedMs = request.nowMs;
  fields.dataFileHash = settings_.dataFileHash;
  fields.nonce = FreshNonce();
  if (seed == "today") {
    fields.day = UtcDay(request.nowMs);
    fields.seed = key_.SeedOfDay(fields.day);
  } else {
    // The day stays empty for a fresh seed, which the answer shows as null.
    fields.seed = FreshSeed();
  }
  const std::string ticket = key_.Sign(fields);
  metrics_.TicketGiven();
  Json body = {{"ticket", ticket},
               {"seed", fields.seed},
               {"data", HashText(fields.dataFileHash)},
               {"issued", UtcTimeText(fields.issuedMs)},
               {"expires", UtcTimeText(fields.issuedMs + settings_.submission.ticketLifetimeMs)},
               {"day", fields.day.empty() ? Json(nullptr) : Json(fields.day)}};
  ApiResponse response = JsonResponse(201, body);
  // A ticket carries its own nonce, so no cache may keep one and hand it out a second time.
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

// The limit comes before the check of the replay, so refused replays count against the address as
// well, and a sender over the limit costs no check.
ApiResponse Api::TakeReplay(const ApiRequest& request) {
  if (settings_.replaysPerMinute > 0) {
    // The start of the current minute: at 125,000 ms the window is 120,000. The count starts anew
    // with each window instead of sliding.
    const int64_t windowMs = request.nowMs - request.nowMs % 60'000;
    const int64_t sent = storage_.CountSubmission(RateBucket(request.clientAddress), windowMs);
    // With a limit of 20, a count of 20 still passes and 21 is refused.
    if (sent > settings_.replaysPerMinute) {
      metrics_.ReplayRefused("too-many");
      // The time to the next window, rounded up to whole seconds: at 125,001 ms, 54,999 ms are
      // left and the client is told 55. Rounding down would send it back too early.
      const int64_t waitSeconds = (windowMs + 60'000 - request.nowMs + 999) / 1000;
      ApiResponse response =
          Error(429, "too-many",
                "this address has sent " + std::to_string(settings_.replaysPerMinute) +
                    " replays this minute, as many as the table takes");
      response.headers.emplace_back("Retry-After",
                                    std::to_string(std::max<int64_t>(1, waitSeconds)));
      return response;
    }
  }
  const SubmissionCheck check = CheckSubmission(request.body, key_, settings_.dataFileHash,
                                                settings_.submission, request.nowMs);
  if (!check.accepted) {
    metrics_.ReplayRefused(check.refusal.code);
    return Refused(check.refusal);
  }
  // A reference into check, which has to stay alive until the replay is filled in.
  const Submission& submission = *check.accepted;
  NewReplay replay;
  // Taken over the body's exact bytes, so a replay sent again unchanged has the same digest.
  replay.digest = Sha256Hex(request.body);
  replay.text = request.body;
  replay.ticketId = HashText(submission.ticket.nonce);
  replay.seed = submission.ticket.seed;
  replay.day = submission.ticket.day;
  replay.issuedMs = submission.ticket.issuedMs;
  replay.receivedMs = request.nowMs;
  Storage::Stored stored;
  // A new id is drawn on the rare draw of one that is taken.
  for (int attempt = 0; attempt < kStoreAttempts && stored.id.empty(); ++attempt) {
    replay.id = HashText(FreshNonce());
    stored = storage_.StoreReplay(replay);
  }
  // Handle turns this into the same 503 as a database that does not answer, so the client is told
  // to try again.
  if (stored.id.empty()) throw StorageError("no free replay id was drawn");
  // The same replay sent again (a send whose answer was lost) is the one stored before.
  std::string state = "queued";
  // An id with stored false means the replay was there already: it is neither counted nor
  // announced a second time, and its present state is looked up, which may be past "queued".
  if (stored.stored) {
    metrics_.ReplayStored();
    if (replayStored_) replayStored_();
  } else if (const std::optional<ReplayRecord> known = storage_.FindReplay(stored.id)) {
    state = ReplayStateName(known->state);
  }
  ApiResponse response = JsonResponse(202, {{"id", stored.id}, {"state", state}});
  response.headers.emplace_back("Location", "/api/v1/replays/" + stored.id);
  return response;
}

ApiResponse Api::ShowReplay(std::string_view id) {
  const std::optional<ReplayRecord> record = storage_.FindReplay(id);
  if (!record) return Error(404, "not-found", "no replay has this id");
  // Made an array explicitly, because a default Json would give null instead of [] for a replay
  // without entries.
  Json entries = Json::array();
  for (const StoredEntry& entry : record->entries) {
    entries.push_back({{"name", entry.name},
                       {"time", entry.time},
                       {"date", UtcTimeText(entry.playedMs)},
                       {"game", entry.ordinal},
                       {"place", entry.place},
                       {"replay", entry.enteredBy}});
  }
  Json body = {{"id", record->id},
               {"state", ReplayStateName(record->state)},
               {"reason", record->reason.empty() ? Json(nullptr) : Json(record->reason)},
               {"entries", entries}};
  ApiResponse response = JsonResponse(200, body);
  OpenToEveryPage(response);
  return response;
}

ApiResponse Api::ReplayFile(std::string_view id) {
  std::optional<std::string> text = storage_.ReplayText(id);
  if (!text) return Error(404, "not-found", "no replay has this id");
  ApiResponse response;
  response.contentType = "text/plain; charset=utf-8";
  response.body = std::move(*text);
  // The id can go between the quotes unescaped because Handle has let through nothing but 16
  // hexadecimal digits.
  response.headers.emplace_back("Content-Disposition",
                                "inline; filename=\"" + std::string(id) + ".replay\"");
  // Keeps a browser from guessing another type for text that a player sent in.
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  OpenToEveryPage(response);
  return response;
}

// An empty day stands for the table that is not bound to one day. The answer comes from the cache
// when the table's version has not moved since it was built.
ApiResponse Api::ShowTable(const ApiRequest& request, bool asPage) {
  std::string day;
  if (const std::string* asked = request.Query("day")) {
    if (*asked == "today") {
      day = UtcDay(request.nowMs);
    } else if (IsDayText(*asked)) {
      day = *asked;
    } else {
      return Error(400, "malformed", "?day= takes \"today\" or a day such as 2026-12-24");
    }
  }
  int limit = kTableDefaultLimit;
  if (const std::string* asked = request.Query("limit")) {
    const auto [end, error] = std::from_chars(asked->data(), asked->data() + asked->size(), limit);
    // The number must fill the whole value: "50x" stops at the x and is refused, as are an empty
    // value and one too large for an int. "-5" does parse and falls to the range test.
    if (error != std::errc() || end != asked->data() + asked->size() || limit < 1 ||
        limit > kTableMostLimit) {
      return Error(
          400, "malformed",
          "?limit= takes a number of entries from 1 to " + std::to_string(kTableMostLimit));
    }
  }
  ApiResponse response;
  if (asPage) response.contentType = "text/html; charset=utf-8";
  const std::string today = UtcDay(request.nowMs);
  // The page is built with today's date, so its key holds that date and a page cached before
  // midnight is not served after it, even at an unchanged version. The JSON does not depend on it:
  // "json 2026-12-24 50".
  const std::string key =
      (asPage ? "page " + today + " " : "json ") + day + " " + std::to_string(limit);
  // The version first: a table read after it is at least that new.
  const int64_t version = storage_.TableVersion();
  {
    // Held for the lookup and the copy alone, not while the database is read. Two requests that
    // miss together may both build the same table; the later one overwrites the earlier.
    std::lock_guard lock(tablesMutex_);
    if (const auto cached = tables_.find(key);
        cached != tables_.end() && cached->second.version == version) {
      response.body = cached->second.body;
    }
  }
  // An empty body is the sign of a miss.
  if (response.body.empty()) {
    const std::vector<TableRow> rows = storage_.Table(day, limit);
    if (asPage) {
      response.body = TablePage(rows, day, today, settings_.servesGamePage);
    } else {
      Json entries = Json::array();
      for (const TableRow& row : rows) {
        entries.push_back({{"rank", row.rank},
                           {"name", row.name},
                           {"time", row.time},
                           {"date", UtcTimeText(row.playedMs)},
                           {"replay", row.replayId}});
      }
      response.body =
          Dump({{"day", day.empty() ? Json(nullptr) : Json(day)}, {"entries", entries}}) + "\n";
    }
    std::lock_guard lock(tablesMutex_);
    // A few tables are asked for again and again; a flood of other days and limits is not kept.
    if (tables_.size() >= kMostCachedTables) tables_.clear();
    // Filed under the version asked for before the rows were read. If the table changed in
    // between, the next request sees a newer version and reads again, so an old body is never
    // filed under a new version.
    tables_[key] = CachedTable{version, response.body};
  }
  OpenToEveryPage(response);
  return response;
}

// Ping's result is not looked at: a failure arrives as a StorageError, which Handle answers with
// 503.
ApiResponse Api::Health() {
  storage_.Ping();
  return JsonResponse(200, {{"status", "ok"}});
}

// The counts are asked of the database each time, so this route too gives 503 while it is down.
// The request is itself counted after its text is made and shows up in the next one.
ApiResponse Api::MetricsText() {
  const StoreCounts counts = storage_.Counts();
  ApiResponse response;
  response.contentType = "text/plain; version=0.0.4; charset=utf-8";
  response.body = metrics_.Text(&counts);
  return response;
}
