/*
 * Gathers an instance's counters and prints them for a scrape. The maps, buckets, verdicts and
 * sums are changed under mutex_, which Text holds while it prints, so those figures belong to one
 * moment. The counters in the header's one-line methods are atomics and may move during the
 * printing. Everything starts from zero with the object, apart from the database counts, which the
 * caller passes in.
 */
#include "server/metrics.h"

#include <cstdio>

void Metrics::Request(const std::string& route, int status) {
  std::lock_guard lock(mutex_);
  // The first use of a pair creates it at zero. Pairs are never removed and each becomes a line of
  // the output, so `route` needs to come from a small fixed set, not from raw paths.
  ++requests_[{route, status}];
}

void Metrics::ReplayRefused(const std::string& code) {
  std::lock_guard lock(mutex_);
  ++refused_[code];
}

void Metrics::Verified(bool verified, int64_t cpuMs, int64_t wallMs) {
  std::lock_guard lock(mutex_);
  // Index 1 is verified and 0 rejected, as Text reads them. Interrupted verifications are counted
  // apart and add nothing to the times.
  ++verifications_[verified ? 1 : 0];
  const double wallSeconds = double(wallMs) / 1000;
  wallSecondsSum_ += wallSeconds;
  cpuSecondsSum_ += double(cpuMs) / 1000;
  // Each bucket counts everything up to its bound, as Prometheus expects: 300 ms raises the
  // buckets from 0.5 to 60, five in all. A time of 70 s raises none and shows only in +Inf.
  for (std::size_t i = 0; i < kBucketsSeconds.size(); ++i) {
    if (wallSeconds <= kBucketsSeconds[i]) ++wallBuckets_[i];
  }
}

std::string Metrics::Text(const StoreCounts* counts) const {
  std::string text;
  char line[256];
  // Formats one sample line, which has to fit in 255 characters; the fixed HELP and TYPE texts are
  // appended without it. Values must match the format exactly, hence the casts to long long for
  // %lld.
  auto add = [&](const char* format, auto... values) {
    std::snprintf(line, sizeof line, format, values...);
    text += line;
  };
  std::lock_guard lock(mutex_);
  text += "# HELP spindropper_http_requests_total HTTP requests answered, by route and status.\n";
  text += "# TYPE spindropper_http_requests_total counter\n";
  // The map is ordered, so lines come sorted by route and then status, the same way at each
  // scrape.
  for (const auto& [key, count] : requests_) {
    add("spindropper_http_requests_total{route=\"%s\",status=\"%d\"} %lld\n", key.first.c_str(),
        key.second, static_cast<long long>(count));
  }
  text += "# HELP spindropper_tickets_total Tickets given to games.\n";
  text += "# TYPE spindropper_tickets_total counter\n";
  add("spindropper_tickets_total %lld\n", static_cast<long long>(tickets_.load()));
  text += "# HELP spindropper_replays_stored_total Replays taken and stored for verification.\n";
  text += "# TYPE spindropper_replays_stored_total counter\n";
  add("spindropper_replays_stored_total %lld\n", static_cast<long long>(stored_.load()));
  text += "# HELP spindropper_replays_refused_total Replays refused when sent, by reason.\n";
  text += "# TYPE spindropper_replays_refused_total counter\n";
  for (const auto& [code, count] : refused_) {
    add("spindropper_replays_refused_total{reason=\"%s\"} %lld\n", code.c_str(),
        static_cast<long long>(count));
  }
  text += "# HELP spindropper_verifications_total Replays played again, by verdict.\n";
  text += "# TYPE spindropper_verifications_total counter\n";
  // Both verdicts are printed even at zero, so that the two series exist from the first scrape.
  add("spindropper_verifications_total{verdict=\"verified\"} %lld\n",
      static_cast<long long>(verifications_[1]));
  add("spindropper_verifications_total{verdict=\"rejected\"} %lld\n",
      static_cast<long long>(verifications_[0]));
  text +=
      "# HELP spindropper_verifications_interrupted_total Verifications left for another "
      "try.\n";
  text += "# TYPE spindropper_verifications_interrupted_total counter\n";
  add("spindropper_verifications_interrupted_total %lld\n",
      static_cast<long long>(interrupted_.load()));
  text +=
      "# HELP spindropper_verification_seconds Wall time of a verification, child process "
      "included.\n";
  text += "# TYPE spindropper_verification_seconds histogram\n";
  // No running total is needed, as Verified has already made the buckets cumulative.
  for (std::size_t i = 0; i < kBucketsSeconds.size(); ++i) {
    add("spindropper_verification_seconds_bucket{le=\"%g\"} %lld\n", kBucketsSeconds[i],
        static_cast<long long>(wallBuckets_[i]));
  }
  // A histogram's +Inf bucket and its count must agree, so both are printed from this one number.
  const long long all = static_cast<long long>(verifications_[0] + verifications_[1]);
  add("spindropper_verification_seconds_bucket{le=\"+Inf\"} %lld\n", all);
  add("spindropper_verification_seconds_sum %.6f\n", wallSecondsSum_);
  add("spindropper_verification_seconds_count %lld\n", all);
  text +=
      "# HELP spindropper_verification_cpu_seconds_total CPU time of the verifier's "
      "children.\n";
  text += "# TYPE spindropper_verification_cpu_seconds_total counter\n";
  // Covers rejected replays as well as verified ones, like the wall time above.
  add("spindropper_verification_cpu_seconds_total %.3f\n", cpuSecondsSum_);
  text += "# HELP spindropper_workers Verification workers of this instance.\n";
  text += "# TYPE spindropper_workers gauge\n";
  add("spindropper_workers %d\n", workers_.load());
  text += "# HELP spindropper_workers_busy Workers of this instance playing a replay now.\n";
  text += "# TYPE spindropper_workers_busy gauge\n";
  add("spindropper_workers_busy %d\n", busyWorkers_.load());
  // With a null `counts` these series are left out. Zeros in their place would read as an emptied
  // table.
  if (counts) {
    text += "# HELP spindropper_replays Replays in the database, by state.\n";
    text += "# TYPE spindropper_replays gauge\n";
    add("spindropper_replays{state=\"queued\"} %lld\n", static_cast<long long>(counts->queued));
    add("spindropper_replays{state=\"verified\"} %lld\n", static_cast<long long>(counts->verified));
    add("spindropper_replays{state=\"rejected\"} %lld\n", static_cast<long long>(counts->rejected));
    text += "# HELP spindropper_table_entries Entries in the world table.\n";
    text += "# TYPE spindropper_table_entries gauge\n";
    add("spindropper_table_entries %lld\n", static_cast<long long>(counts->entries));
  }
  return text;
}
