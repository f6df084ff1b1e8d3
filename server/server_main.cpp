// spindropper-server: the world table. Takes the runs that games send, plays each one again in a
// child process to see what the game itself reached, and serves the table of every time proven
// so, of all time and of today's seed. See docs/server.md.
//
//   spindropper-server [--listen HOST:PORT] [--database FILE|postgresql://...] [--web DIR]
//                      [--key-file FILE] [--data SPINDRP.DAT] [options]

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "replay/replay_format.h"
#include "server/api.h"
#include "server/http_server.h"
#include "server/key_file.h"
#include "server/program_files.h"
#include "server/sandbox.h"
#include "server/storage.h"
#include "server/workers.h"

namespace {

namespace fs = std::filesystem;

// Log is handed to the workers and the API and is called by the signal thread too; the lock keeps
// each line and its flush together.
std::mutex logMutex;

void Log(const std::string& line) {
  std::lock_guard lock(logMutex);
  std::fprintf(stderr, "spindropper-server: %s\n", line.c_str());
  std::fflush(stderr);
}

// The initial values are also the defaults that --help prints, through capture_default_str. An
// empty path means that the option was not given: main fills in the data file, the verifier and
// the key file later, while an empty webFolder stays empty and means that no page is served.
struct Options {
  std::string listen = "127.0.0.1:8470";
  std::string database = "spindropper-world.sqlite";
  fs::path webFolder;
  fs::path keyFile;
  fs::path dataFile;
  fs::path verifier;
  // hardware_concurrency may return 0 when the count is unknown; the max turns that into one
  // worker.
  int workers = int(std::max(1u, std::thread::hardware_concurrency()));
  int threads = 256;
  int connections = 16;
  int verifySeconds = 30;
  int verifyMemoryMb = 1024;
  int leaseSeconds = 15;
  int maxGameMinutes = 180;
  int maxReplayKb = 2048;
  int replaysPerMinute = 20;
  int ticketHours = 7 * 24;
  std::vector<std::string> trustedProxies = {"127.0.0.1", "::1"};
  bool acceptFastRuns = false;
};

// The key lies beside the database: the SQLite file's folder, or the working folder.
fs::path DefaultKeyFile(const std::string& database) {
  if (IsPostgresUrl(database)) return "spindropper-world.key";
  // A bare file name has an empty parent, so the default database gives plain
  // spindropper-world.key in the working folder, while /srv/world.sqlite gives
  // /srv/spindropper-world.key.
  const fs::path folder = fs::path(database).parent_path();
  return folder / "spindropper-world.key";
}

}  // namespace

// Runs in stages: options, signal mask, settings and files, key, database, then the port, and only
// after that the workers and the serving. Each stage that fails logs its reason and returns before
// the next one starts. The exit status is 2 for a malformed --listen or --trusted-proxy, 1 when
// something needed at the start cannot be had, and 0 after a stop.
int main(int argc, char** argv) {
  Options options;
  CLI::App app{
      "spindropper-server: the world table. It takes the runs games send, plays each one again "
      "to see what the game itself reached, and serves the table of those times."};
  app.add_option("--listen", options.listen, "HOST:PORT to serve on (port 0: a free one)")
      ->capture_default_str();
  app.add_option("--database", options.database,
                 "a SQLite file, made at the first start, or a postgresql:// URL shared by "
                 "several instances")
      ->capture_default_str();
  app.add_option("--web", options.webFolder,
                 "a folder of static files served from / (the game's page, build-web/web)")
      ->check(CLI::ExistingDirectory);
  app.add_option("--key-file", options.keyFile,
                 "the ticket key (made at the first start, mode 600; default: "
                 "spindropper-world.key beside the database); instances sharing a table share it");
  app.add_option("--data", options.dataFile,
                 "the data file games are played with (default: the build's or the install's)")
      ->check(CLI::ExistingFile);
  app.add_option("--workers", options.workers, "verification workers, each one child at a time")
      ->capture_default_str()
      ->check(CLI::Range(0, 1024));
  app.add_option("--threads", options.threads, "HTTP connections served at once")
      ->capture_default_str()
      ->check(CLI::Range(1, 4096));
  app.add_option("--connections", options.connections, "database connections of this instance")
      ->capture_default_str()
      ->check(CLI::Range(1, 1024));
  app.add_option("--verifier", options.verifier,
                 "the verifier program (default: spindropper-verify beside this one)");
  app.add_option("--verify-seconds", options.verifySeconds,
                 "CPU seconds one replay may take to verify (its wall time: twice that)")
      ->capture_default_str()
      ->check(CLI::Range(1, 3600));
  app.add_option("--verify-memory-mb", options.verifyMemoryMb,
                 "address space of a verification, MiB (0: no limit)")
      ->capture_default_str()
      ->check(CLI::Range(0, 1 << 20));
  app.add_option("--lease-seconds", options.leaseSeconds,
                 "how long a replay stays with a worker that gives no sign of life (it renews "
                 "the lease every third of this): how soon a killed instance's replay is "
                 "taken by another")
      ->capture_default_str()
      ->check(CLI::Range(1, 3600));
  app.add_option("--max-game-minutes", options.maxGameMinutes,
                 "the longest run, in minutes of game time")
      ->capture_default_str()
      ->check(CLI::Range(1, 230));
  app.add_option("--max-replay-kb", options.maxReplayKb, "the largest replay, KiB")
      ->capture_default_str()
      ->check(CLI::Range(1, 64 * 1024));
  app.add_option("--replays-per-minute", options.replaysPerMinute,
                 "replays one address may send in a minute (0: no limit)")
      ->capture_default_str()
      ->check(CLI::Range(0, 1'000'000));
  app.add_option("--ticket-hours", options.ticketHours,
                 "how long a ticket is good for, from its issue to the replay sent with it")
      ->capture_default_str()
      ->check(CLI::Range(1, 24 * 365));
  // Addresses given here replace the two loopback defaults instead of adding to them, so a local
  // proxy must then be named again.
  app.add_option("--trusted-proxy", options.trustedProxies,
                 "an address or network (10.0.0.0/8) of a proxy whose X-Forwarded-For is "
                 "believed; repeatable")
      ->capture_default_str();
  app.add_flag("--accept-fast-runs", options.acceptFastRuns,
               "for test servers only: take runs that lasted longer than the time since their "
               "ticket (the headless runner plays faster than real time)");
  // Returns from main on a bad option and also after --help, so neither has made a key file or a
  // database.
  CLI11_PARSE(app, argc, argv);

  // The database, its journal and the key are the server's alone.
  umask(077);
  // Signals are taken by one thread; the others never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before any thread is started, since a new thread inherits its creator's mask. A
  // thread without it could take SIGTERM with the default action, which ends the process without
  // the orderly stop below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection that the peer has closed then fails with EPIPE instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  HttpSettings http;
  if (!ParseListenAddress(options.listen, http.host, http.port)) {
    Log("--listen " + options.listen + " is not HOST:PORT");
    return 2;
  }
  for (const std::string& proxy : options.trustedProxies) {
    if (!http.proxies.Add(proxy)) {
      Log("--trusted-proxy " + proxy + " is not an address or a network");
      return 2;
    }
  }
  if (options.dataFile.empty()) options.dataFile = DefaultDataFile();
  std::string error;
  const std::vector<uint8_t> data = ReadWholeFile(options.dataFile, &error);
  if (!error.empty()) {
    Log(error);
    return 1;
  }
  const uint64_t dataHash = DataFileHash(data);
  if (options.verifier.empty()) options.verifier = DefaultVerifier();
  // Tested now so that a missing or non-executable verifier shows at the start and not with the
  // first replay.
  if (access(options.verifier.c_str(), X_OK) != 0) {
    Log("the verifier " + options.verifier.string() + " cannot be run: " + std::strerror(errno));
    return 1;
  }

  if (options.keyFile.empty()) options.keyFile = DefaultKeyFile(options.database);
  const KeyFileResult keyFile = LoadOrMakeKeyFile(options.keyFile);
  if (!keyFile.key) {
    Log("no ticket key: " + keyFile.error);
    return 1;
  }
  if (keyFile.made) Log("made the ticket key " + options.keyFile.string());
  const TicketKey key(*keyFile.key);

  // Declared outside the try block because the workers and the API use it until main ends.
  std::unique_ptr<Storage> storage;
  try {
    storage = OpenStorage(options.database, options.connections);
  } catch (const StorageError& failure) {
    Log(std::string("cannot open the database: ") + failure.what());
    return 1;
  }

  WorkerSettings work;
  work.workers = options.workers;
  work.instance = InstanceName();
  work.verifier.program = options.verifier;
  // Made absolute so that the path does not depend on the working folder of whoever opens it.
  work.verifier.dataFile = fs::absolute(options.dataFile);
  work.verifier.cpuSeconds = options.verifySeconds;
  // The CPU limit alone would not end a child that sleeps or waits, as it uses hardly any CPU
  // time; 30 CPU seconds give 60 of wall time.
  work.verifier.wallSeconds = 2 * options.verifySeconds;
  // AddressSanitizer reserves terabytes of address space for its shadow: no limit there.
  work.verifier.memoryBytes =
      kBuiltWithAddressSanitizer ? 0 : uint64_t(options.verifyMemoryMb) << 20;
  work.verifier.maxGameMinutes = options.maxGameMinutes;
  work.leaseMs = int64_t(options.leaseSeconds) * 1000;

  ApiSettings apiSettings;
  apiSettings.dataFileHash = dataHash;
  apiSettings.submission.maxBytes = std::size_t(options.maxReplayKb) << 10;
  // The cast comes first so that the whole product is computed in 64 bits: 180 minutes are
  // 10,800,000,000,000 ns, far beyond an int.
  apiSettings.submission.maxGameNs = int64_t(options.maxGameMinutes) * 60 * 1'000'000'000;
  apiSettings.submission.ticketLifetimeMs = int64_t(options.ticketHours) * 3'600'000;
  apiSettings.submission.realTimeCheck = !options.acceptFastRuns;
  apiSettings.replaysPerMinute = options.replaysPerMinute;
  apiSettings.servesGamePage = !options.webFolder.empty();
  apiSettings.log = Log;
  http.webFolder = options.webFolder;
  http.threads = options.threads;
  // One number bounds both the HTTP body and the replay: 2048 KiB, shifted by 10, are 2,097,152
  // bytes.
  http.maxBodyBytes = apiSettings.submission.maxBytes;

  // Locals are destroyed in reverse order, so the server goes before the API, the API before the
  // workers, and the storage after them all. Keep this order: the API's callback holds a reference
  // to `workers`.
  Metrics metrics;
  Workers workers(*storage, work, metrics, Log);
  Api api(*storage, key, apiSettings, metrics, [&workers] { workers.Wake(); });
  HttpServer server(api, http);
  // Bound before the workers start, so a port that cannot be had ends the program before any
  // verification begins. The result is the port to show, which with --listen port 0 differs from
  // the one asked for.
  const int port = server.Bind(&error);
  if (port < 0) {
    Log(error);
    return 1;
  }
  workers.Start();
  const std::string shownHost =
      http.host.find(':') != std::string::npos ? "[" + http.host + "]" : http.host;
  Log(storage->Describe() + ", data file " + HashText(dataHash) + " (" + options.dataFile.string() +
      "), " + std::to_string(options.workers) + " workers" +
      (options.acceptFastRuns ? ", taking runs faster than real time (a test server)" : ""));
  Log("listening on http://" + shownHost + ":" + std::to_string(port) + "/");

  // sigwait takes the blocked signal as an ordinary return value, so this thread may lock,
  // allocate and log, none of which is allowed in a signal handler. It stops the server while main
  // is inside Serve().
  std::thread signals([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    Log(std::string("stopping on ") + strsignal(signal));
    server.Stop();
  });
  server.Serve();
  // Comes after Serve() has returned, so the workers are still running for as long as the server
  // serves.
  workers.Stop();
  if (signals.joinable()) {
    // Served to its end without a signal: wake the signal thread so that it ends too.
    pthread_kill(signals.native_handle(), SIGTERM);
    // The thread refers to `server` and `stopSignals` on main's stack, so it must have ended
    // before they go; destroying a std::thread that is still joinable would also call
    // std::terminate.
    signals.join();
  }
  Log("stopped");
  return 0;
}
