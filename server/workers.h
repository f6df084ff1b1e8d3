#pragma once
// The instance's verification workers: each takes the oldest waiting replay from the database
// with a lease, plays it in a child process (verifier_process.h) and enters the verdict, with
// the entries of a verified run. A worker that dies with its instance leaves its lease to run
// out, and the replay to the next worker of any instance; a verdict comes in only while its
// worker still holds the lease, so a replay is never entered twice.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/metrics.h"
#include "server/storage.h"
#include "server/verifier_process.h"

struct WorkerSettings {
  int workers = 1;
  VerifierSettings verifier;
  // How long a worker holds a replay without word from it: it renews the lease every third of
  // this while the replay plays, so a lease runs out only for a worker that stopped.
  int64_t leaseMs = 15'000;
  // A replay whose verification was cut off this many times (its workers died) is rejected.
  int maxAttempts = 3;
  // How often an idle worker looks for replays sent to other instances.
  std::chrono::milliseconds idlePoll{500};
  std::string instance;  // names the workers' leases: "host:pid:xxxx"
};

// Entries as the table keeps them, from the verifier's: the name as shown, the time the game was
// played (the ticket's time and the game's own time to the save).
std::vector<EntryToStore> EntriesToStore(const std::vector<VerifiedEntry>& verified,
                                         int64_t issuedMs);

class Workers {
 public:
  using Log = std::function<void(const std::string& line)>;
  Workers(Storage& storage, WorkerSettings settings, Metrics& metrics, Log log);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Start();
  // A replay was stored by this instance: an idle worker takes it at once.
  void Wake();
  // Lets the verifications under way finish, and stops.
  void Stop();

 private:
  void Run(int index);
  void Verify(const Job& job, const std::string& worker);
  // Sleeps until the time is up, a wake or the stop.
  void Rest(std::chrono::milliseconds time);

  Storage& storage_;
  WorkerSettings settings_;
  Metrics& metrics_;
  Log log_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable woken_;
  uint64_t wakes_ = 0;
  std::atomic<bool> stopping_{false};
};

// "host:pid:xxxx": an instance's name, different at every start.
std::string InstanceName();
