/*
 * Runs the threads that take replays from storage, have them played by RunVerifier and enter the
 * verdicts. Each thread loops in Run: TakeJob gives it a job under a lease, Verify plays it while
 * a callback renews that lease, and FinishJob accepts the verdict or refuses it. The threads share
 * the storage, the metrics, the log, the wake count under mutex_ and the stop flag. Storage errors
 * are caught inside the loop, so a database that is away for a while delays a worker and does not
 * end it.
 */
#include "server/workers.h"

#include <unistd.h>

#include "replay/replay_format.h"
#include "server/shown_name.h"
#include "server/tickets.h"

std::vector<EntryToStore> EntriesToStore(const std::vector<VerifiedEntry>& verified,
                                         int64_t issuedMs) {
  std::vector<EntryToStore> entries;
  for (const VerifiedEntry& entry : verified) {
    EntryToStore stored;
    stored.ordinal = entry.ordinal;
    stored.place = entry.place;
    stored.name = ShownName(entry.nameBytes);
    stored.nameBytes = entry.nameBytes;
    stored.hours = entry.hours;
    stored.minutes = entry.minutes;
    stored.seconds = entry.seconds;
    stored.rankingKey = entry.rankingKey;
    stored.time = entry.timeText;
    // The save time is in nanoseconds and the table's in milliseconds: 61234567890 adds 61234 to
    // the ticket's time.
    stored.playedMs = issuedMs + entry.savedAtNs / 1'000'000;
    entries.push_back(std::move(stored));
  }
  return entries;
}

std::string InstanceName() {
  char host[256] = "";
  // The last byte is held back and stays zero, so a host name cut to fit is still terminated.
  gethostname(host, sizeof host - 1);
  return std::string(host) + ":" + std::to_string(getpid()) + ":" +
         HashText(FreshNonce()).substr(0, 4);
}

Workers::Workers(Storage& storage, WorkerSettings settings, Metrics& metrics, Log log)
    : storage_(storage), settings_(std::move(settings)), metrics_(metrics), log_(std::move(log)) {}

// The threads use this object's members, so they must be joined before those go.
Workers::~Workers() { Stop(); }

void Workers::Start() {
  metrics_.SetWorkers(settings_.workers);
  for (int i = 0; i < settings_.workers; ++i) threads_.emplace_back([this, i] { Run(i); });
}

// Counts the wake instead of only signalling it: one that comes while all workers are busy is
// kept, and the next call of Rest returns at once.
void Workers::Wake() {
  {
    std::lock_guard lock(mutex_);
    ++wakes_;
  }
  woken_.notify_one();
}

// Waits for running verifications, so it can take as long as their wall time limit. A second call
// finds no threads and does nothing. The flag is not cleared again, so threads started afterwards
// would return at once.
void Workers::Stop() {
  stopping_ = true;
  woken_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

// Each return for a wake uses up one count, so one stored replay rouses one worker.
void Workers::Rest(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  if (wakes_ > 0) {
    --wakes_;
    return;
  }
  woken_.wait_for(lock, time, [&] { return wakes_ > 0 || stopping_; });
  if (wakes_ > 0) --wakes_;
}

void Workers::Run(int index) {
  // The index sets the threads of one instance apart as lease holders.
  const std::string worker = settings_.instance + "/" + std::to_string(index);
  while (!stopping_) {
    std::optional<Job> job;
    try {
      job = storage_.TakeJob(worker, UnixNowMs(), settings_.leaseMs);
    } catch (const StorageError& error) {
      log_(std::string("worker ") + worker + ": " + error.what());
      Rest(std::chrono::seconds(1));
      continue;
    }
    if (!job) {
      Rest(settings_.idlePoll);
      continue;
    }
    try {
      Verify(*job, worker);
    } catch (const StorageError& error) {
      // The lease runs out and another worker takes the replay.
      log_("replay " + job->id + ": no verdict entered: " + error.what());
      Rest(std::chrono::seconds(1));
    }
  }
}

void Workers::Verify(const Job& job, const std::string& worker) {
  Verdict verdict;
  // With a limit of 3, the fourth take is rejected without starting a child, and the reason says 3
  // times. This ends a replay that would otherwise go round forever.
  if (job.attempts > settings_.maxAttempts) {
    verdict.reason = "the verification was cut off " + std::to_string(job.attempts - 1) +
                     " times (its workers stopped)";
  } else {
    VerifierSettings verifier = settings_.verifier;
    // A third of the lease leaves room for a failed renewal: at 15000 ms it is tried every 5000
    // ms.
    verifier.keepAliveMs = int(std::max<int64_t>(settings_.leaseMs / 3, 10));
    bool leaseHeld = true;
    // RunVerifier calls this on the worker's own thread, so leaseHeld needs no lock.
    verifier.keepAlive = [&] {
      try {
        leaseHeld = storage_.RenewLease(job, worker, UnixNowMs() + settings_.leaseMs);
      } catch (const StorageError& error) {
        // The database is away for a moment: the lease may still hold when it is back.
        log_("replay " + job.id + ": the lease not renewed: " + error.what());
      }
      return leaseHeld;
    };
    metrics_.WorkerBusy(1);
    const VerifierResult result = RunVerifier(verifier, job.text);
    metrics_.WorkerBusy(-1);
    if (result.kind == VerifierResult::Kind::kInterrupted) {
      metrics_.VerificationInterrupted();
      log_("replay " + job.id + ": verification not done here: " + result.reason);
      // Only a lease still held may be given back. The rest then keeps this worker from taking the
      // same replay again at once, unless a wake cuts it short.
      if (leaseHeld) {
        storage_.ReleaseJob(job, worker);
        Rest(std::chrono::seconds(2));
      }
      return;
    }
    metrics_.Verified(result.kind == VerifierResult::Kind::kVerified, result.cpuMs, result.wallMs);
    verdict.verified = result.kind == VerifierResult::Kind::kVerified;
    verdict.reason = result.reason;
    verdict.cpuMs = result.cpuMs;
    if (verdict.verified) verdict.entries = EntriesToStore(result.entries, job.issuedMs);
  }
  verdict.finishedMs = UnixNowMs();
  // A refusal means the lease has passed on, and this verdict is dropped.
  if (!storage_.FinishJob(job, worker, verdict)) {
    log_("replay " + job.id + ": the lease ran out before the verdict; another worker has it");
    return;
  }
  log_("replay " + job.id + ": " + (verdict.verified ? "verified, " : "rejected, ") +
       (verdict.verified ? std::to_string(verdict.entries.size()) + " entries" : verdict.reason) +
       " (" + std::to_string(verdict.cpuMs) + " ms of CPU)");
}
