// Fuzzing the world table's API as a stranger's requests reach it: each input is one request,
// handled by the same routes the HTTP server hands its requests to, over a SQLite table of the
// fuzzer's own (in a temporary folder, kept across inputs, so that replays stored by one input
// are found by the next).
//
// Input, split at the first two line ends:
//   line 1    the method (its first byte: G GET, P POST, H HEAD, U PUT, D DELETE, any other
//             byte one of them by its value) and the path: "Gapi/v1/table" is
//             GET /api/v1/table; paths that begin with "r" are taken from /api/v1/replays/ with
//             the rest of the line as the id (and a "/file" maybe)
//   line 2    the query: NAME=VALUE pairs joined by '&'
//   the rest  the body
// The request comes from one of four addresses, picked by the input's length, at a moment that
// moves on a second with every input.
//
// A finding is an address or undefined-behaviour report, an exception out of the routes, or an
// answer that breaks the API's promises: a status of 200, 201, 202, 302, 4xx or 503; JSON for
// every answer under /api/ and from /healthz; a 202 only with the id of a replay that is then
// found, and its text byte for byte.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/libfuzzer_entry.h"
#include "server/api.h"
#include "server/metrics.h"
#include "server/storage.h"
#include "server/tickets.h"

namespace {

constexpr uint64_t kData = 0xaf7a657bba479b4eull;

struct World {
  std::filesystem::path folder;
  std::unique_ptr<Storage> storage;
  std::unique_ptr<TicketKey> key;
  Metrics metrics;
  std::unique_ptr<Api> api;
  int64_t nowMs = 1'798'106'400'000;
};

World& TheWorld() {
  static World world;
  if (!world.storage) {
    char folder[] = "/tmp/spindropper-api-fuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    world.folder = folder;
    world.storage = OpenStorage((world.folder / "world.sqlite").string(), 1);
    std::array<uint8_t, kTicketKeyBytes> key{};
    key.fill(0x42);
    world.key = std::make_unique<TicketKey>(key);
  }
  return world;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

std::string_view Line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  World& world = TheWorld();
  ApiSettings settings;
  settings.dataFileHash = kData;
  settings.submission.maxBytes = 1 << 16;
  settings.replaysPerMinute = 50;
  world.api = std::make_unique<Api>(*world.storage, *world.key, settings, world.metrics);
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(TheWorld().folder, error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  World& world = TheWorld();
  std::string_view rest(reinterpret_cast<const char*>(bytes), size);
  const std::string_view first = Line(rest);
  const std::string_view query = Line(rest);

  static constexpr const char* kMethods[] = {"GET", "POST", "HEAD", "PUT", "DELETE"};
  static constexpr std::string_view kLetters = "GPHUD";
  ApiRequest request;
  const uint8_t letter = first.empty() ? 'G' : uint8_t(first[0]);
  const std::size_t named = kLetters.find(char(letter));
  request.method = kMethods[named != std::string_view::npos ? named : letter % 5];
  const std::string_view path = first.empty() ? first : first.substr(1);
  request.path = !path.empty() && path[0] == 'r' ? "/api/v1/replays/" + std::string(path.substr(1))
                                                 : "/" + std::string(path);
  std::string_view pairs = query;
  while (!pairs.empty()) {
    const std::size_t amp = pairs.find('&');
    const std::string_view pair = pairs.substr(0, amp);
    pairs = amp == std::string_view::npos ? std::string_view() : pairs.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    request.query.emplace_back(
        std::string(pair.substr(0, equals)),
        equals == std::string_view::npos ? std::string() : std::string(pair.substr(equals + 1)));
  }
  request.body = std::string(rest);
  static constexpr const char* kAddresses[] = {"198.51.100.1", "2001:db8::1", "::ffff:10.0.0.1",
                                               "not an address"};
  request.clientAddress = kAddresses[size % 4];
  request.nowMs = world.nowMs += 1000;

  const ApiResponse response = world.api->Handle(request);
  const int status = response.status;
  Require(status == 200 || status == 201 || status == 202 || (status >= 400 && status < 500) ||
          status == 503);
  const bool api = request.path.rfind("/api/", 0) == 0;
  const bool file = api && request.path.size() > 5 &&
                    request.path.compare(request.path.size() - 5, 5, "/file") == 0 && status == 200;
  if ((api && !file) || request.path == "/healthz") {
    Require(!nlohmann::json::parse(response.body, nullptr, false).is_discarded());
  }
  if (status == 202) {
    const nlohmann::json answer = nlohmann::json::parse(response.body);
    const std::string id = answer["id"];
    const std::optional<std::string> stored = world.storage->ReplayText(id);
    Require(stored.has_value());
    // A new replay, or the same text sent before: the digest is its text's.
    Require(*stored == request.body);
    Require(world.storage->FindReplay(id).has_value());
  }
  return 0;
}
