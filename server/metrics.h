#pragma once
// What an instance counts for Prometheus (GET /metrics): its requests by route and status, the
// tickets it gave, the replays it took and refused, its verifications and how long they took,
// and, read from the database at each scrape, what the whole table holds.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "server/storage.h"

class Metrics {
 public:
  void Request(const std::string& route, int status);
  void TicketGiven() { ++tickets_; }
  void ReplayStored() { ++stored_; }
  void ReplayRefused(const std::string& code);
  void Verified(bool verified, int64_t cpuMs, int64_t wallMs);
  void VerificationInterrupted() { ++interrupted_; }
  void WorkerBusy(int change) { busyWorkers_ += change; }
  void SetWorkers(int workers) { workers_ = workers; }

  // The Prometheus text format, version 0.0.4, with the table's counts.
  std::string Text(const StoreCounts* counts) const;

 private:
  // Upper bounds of the verification time buckets, in seconds.
  static constexpr std::array<double, 10> kBucketsSeconds = {0.01, 0.025, 0.05, 0.1, 0.25,
                                                             0.5,  1,     2.5,  10,  60};
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, int64_t> requests_;
  std::map<std::string, int64_t> refused_;
  std::atomic<int64_t> tickets_{0};
  std::atomic<int64_t> stored_{0};
  std::atomic<int64_t> interrupted_{0};
  std::atomic<int> busyWorkers_{0};
  std::atomic<int> workers_{0};
  std::array<int64_t, kBucketsSeconds.size()> wallBuckets_{};
  int64_t verifications_[2] = {0, 0};  // rejected, verified
  double wallSecondsSum_ = 0;
  double cpuSecondsSum_ = 0;
};
