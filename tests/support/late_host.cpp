/*
 * Moves a clock by waiting: WaitUntil jumps to the deadline or the next event, whichever is
 * earlier, plus some lateness, and NextEvent then hands out the due events one by one.
 */
#include "tests/support/late_host.h"

#include <algorithm>

LateHost::LateHost(std::vector<std::pair<int64_t, HostEvent>> events, int64_t startNs,
                   bool hasAudio, TimeOfDay timeOfDay)
    : events_(std::move(events)), nowNs_(startNs), hasAudio_(hasAudio), timeOfDay_(timeOfDay) {}

void LateHost::WaitUntil(int64_t deadlineNs) {
  int64_t wake = deadlineNs;
  if (next_ < events_.size()) wake = std::min(wake, events_[next_].first);
  // With no event left and no deadline, the clock stays put.
  if (wake == kNever) return;
  random_ = random_ * 1664525u + 1013904223u;
  const int64_t lateNs = random_ % 97 == 0 ? kStallNs : int64_t(random_ >> 12) % 2'500'000;
  longestLateNs_ = std::max(longestLateNs_, lateNs);
  nowNs_ = std::max(nowNs_, wake) + lateNs;
}

bool LateHost::NextEvent(HostEvent& event) {
  if (next_ >= events_.size() || events_[next_].first > nowNs_) return false;
  event = events_[next_++].second;
  return true;
}
