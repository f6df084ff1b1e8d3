// spindropper-world-fill: a world table filled with verified runs, for the table's read benchmark
// (bench/measure-world.sh), and the benchmark's recorded runs written out.
//
//   spindropper-world-fill --key FILE --server HOST:PORT [--runs N] [--seed S] [--name NAME]
//       records one run (tests/server/played_run.h), sends it N times under N tickets signed
//       with the table's key as if given ten minutes ago, and waits until the server has
//       verified them all: a table of N entries
//   spindropper-world-fill --write-replays FOLDER
//       writes the runs of one and ten minutes that bench/verification_benchmark plays, as
//       one-minute.replay and ten-minutes.replay

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/world_runs.h"
#include "replay/replay_format.h"
#include "server/key_file.h"
#include "server/tickets.h"

namespace {

namespace fs = std::filesystem;

// Stands in the recorded run where a ticket belongs, until Fill puts a signed one in its place.
// The recorded text must contain it: replace() throws std::out_of_range when find() comes back
// with npos.
constexpr const char* kPlaceholder = "placeholder";

// The runs of bench/verification_benchmark.cpp.
PlayedRun RunOfMinutes(int minutes) { return PlayAndRecord(BenchmarkRunOfMinutes(minutes)); }

int WriteReplays(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "one-minute.replay") << RunOfMinutes(1).replay;
  std::ofstream(folder / "ten-minutes.replay") << RunOfMinutes(10).replay;
  std::printf("wrote %s and %s\n", (folder / "one-minute.replay").c_str(),
              (folder / "ten-minutes.replay").c_str());
  return 0;
}

// Plays the run once and reuses the recording, so the copies differ only in their tickets. All
// tickets are signed before the first send, and polling begins only after all sends have ended.
// Returns 0 once each replay is verified, and 1 at the first step that fails.
int Fill(const fs::path& keyPath, const std::string& server, int runs, uint32_t seed,
         const std::string& name) {
  const KeyFileResult keyFile = LoadOrMakeKeyFile(keyPath);
  if (!keyFile.key) {
    std::fprintf(stderr, "spindropper-world-fill: %s\n", keyFile.error.c_str());
    return 1;
  }
  const TicketKey key(*keyFile.key);
  std::ifstream data(SPINDROPPER_DATA_FILE, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(data),
                                   std::istreambuf_iterator<char>()};
  PlayPlan plan;
  // The same seed goes into each ticket below, so that ticket and recorded game agree.
  plan.seed = seed;
  plan.ticket = kPlaceholder;
  plan.names = {name};
  const PlayedRun run = PlayAndRecord(plan);
  // Exactly one typed name is required, which is what lets N replays stand for N entries.
  if (run.namesTyped != 1) {
    std::fputs("spindropper-world-fill: the recorded run made no entry\n", stderr);
    return 1;
  }
  // Splits at the last colon: "localhost:8080" gives the host "localhost" and port 8080. main has
  // already checked that there is a colon.
  const std::size_t colon = server.rfind(':');
  const std::string host = server.substr(0, colon);
  const int port = std::atoi(server.c_str() + colon + 1);

  std::vector<std::string> replays;
  for (int i = 0; i < runs; ++i) {
    TicketFields fields;
    fields.seed = seed;
    fields.dataFileHash = DataFileHash(bytes);
    fields.issuedMs = UnixNowMs() - 10 * 60'000;
    // Seed and hash are the same for all the tickets, and two may share a millisecond; the nonce
    // is drawn anew for each.
    fields.nonce = FreshNonce();
    // Works on a copy, so that the placeholder is still there for the next pass.
    std::string replay = run.replay;
    replay.replace(replay.find(kPlaceholder), std::string(kPlaceholder).size(), key.Sign(fields));
    replays.push_back(std::move(replay));
  }
  std::mutex mutex;
  std::vector<std::string> ids;
  std::atomic<std::size_t> next{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> senders;
  for (int sender = 0; sender < 8; ++sender) {
    senders.emplace_back([&] {
      httplib::Client client(host, port);
      // next++ hands each index to one thread only. With 500 replays the indices 0 to 499 are
      // sent, and each of the eight threads stops on drawing 500 or more.
      for (std::size_t i = next++; i < replays.size(); i = next++) {
        const httplib::Result sent = client.Post("/api/v1/replays", replays[i], "text/plain");
        // 202 says only that the replay was accepted, not that it was verified, hence the polling
        // further down. A failed send is counted and not repeated.
        if (!sent || sent->status != 202) {
          ++failed;
          continue;
        }
        // Taken after the answer has arrived, so the sends themselves run side by side. The ids
        // end up in the order of the answers.
        std::lock_guard lock(mutex);
        ids.push_back(nlohmann::json::parse(sent->body)["id"].get<std::string>());
      }
    });
  }
  // After the joins, ids and failed can be read without the lock.
  for (std::thread& sender : senders) sender.join();
  if (failed > 0) {
    std::fprintf(stderr, "spindropper-world-fill: %d sends were refused\n", failed.load());
    return 1;
  }
  httplib::Client client(host, port);
  // One deadline for all the replays together, not five minutes for each.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  for (const std::string& id : ids) {
    for (;;) {
      const httplib::Result state = client.Get("/api/v1/replays/" + id);
      // A request without an answer gives an empty verdict, which counts as still pending and is
      // asked again.
      const std::string verdict =
          state ? nlohmann::json::parse(state->body, nullptr, false).value("state", "") : "";
      if (verdict == "verified") break;
      if (verdict == "rejected" || std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "spindropper-world-fill: replay %s was not verified\n", id.c_str());
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::printf("%zu runs verified and entered\n", ids.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path key;
  fs::path replaysFolder;
  std::string server;
  int runs = 500;
  uint32_t seed = 271'828;
  std::string name = "FILL";
  // Options are read in pairs, so a last word without a value is not looked at: a lone "--key"
  // leaves key empty and ends in the usage text.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--key") {
      key = argv[i + 1];
    } else if (option == "--server") {
      server = argv[i + 1];
    } else if (option == "--runs") {
      runs = std::atoi(argv[i + 1]);
    } else if (option == "--seed") {
      seed = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
    } else if (option == "--name") {
      name = argv[i + 1];
    } else if (option == "--write-replays") {
      replaysFolder = argv[i + 1];
    }
  }
  if (!replaysFolder.empty()) return WriteReplays(replaysFolder);
  // atoi turns a word that is no number into 0, which the check on runs catches.
  if (key.empty() || server.find(':') == std::string::npos || runs < 1) {
    std::fputs(
        "usage: spindropper-world-fill --key FILE --server HOST:PORT [--runs N] [--seed S] "
        "[--name NAME]\n"
        "       spindropper-world-fill --write-replays FOLDER\n",
        stderr);
    return 2;
  }
  return Fill(key, server, runs, seed, name);
}
