/*
 * Advances a virtual clock and hands out scheduled events as it reaches them. The Schedule calls
 * fill one sorted list in which nextEvent_ marks the first entry not yet delivered; WaitUntil does
 * not carry the clock past that entry, and NextEvent gives it out once it is due. Output is
 * appended to buffers, with samples and tones stamped with the clock's time.
 */
#include "platform/host/virtual/virtual_host.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/timeline.h"

VirtualHost::VirtualHost() : VirtualHost(Options{}) {}

VirtualHost::VirtualHost(Options options) : options_(options) {}

// The search starts at nextEvent_, so delivered entries are never shifted, and an event timed in
// the past still lands among the pending ones.
void VirtualHost::Schedule(int64_t atNs, HostEvent event) {
  // Keep the list sorted; an event later than all others (the usual case) goes at the end.
  auto place =
      std::upper_bound(events_.begin() + std::ptrdiff_t(nextEvent_), events_.end(), atNs,
                       [](int64_t time, const ScheduledEvent& e) { return time < e.atNs; });
  events_.insert(place, ScheduledEvent{atNs, event});
}

void VirtualHost::ScheduleKey(int64_t atNs, uint8_t character, uint8_t scanCode) {
  Schedule(atNs, HostEvent{HostEvent::Kind::Keystroke, character, scanCode});
}

void VirtualHost::ScheduleKeyAtRetrace(uint64_t retrace, uint8_t character, uint8_t scanCode) {
  ScheduleKey(RetraceStartNs(retrace), character, scanCode);
}

void VirtualHost::ScheduleBreak(int64_t atNs) { Schedule(atNs, HostEvent{HostEvent::Kind::Break}); }

void VirtualHost::ScheduleClose(int64_t atNs) { Schedule(atNs, HostEvent{HostEvent::Kind::Close}); }

void VirtualHost::SchedulePause(int64_t atNs) { Schedule(atNs, HostEvent{HostEvent::Kind::Pause}); }

void VirtualHost::ScheduleResume(int64_t atNs) {
  Schedule(atNs, HostEvent{HostEvent::Kind::Resume});
}

// The clock may stop short of the deadline: at time 0, a wait until 100 with an event at 40 ends
// at 40.
void VirtualHost::WaitUntil(int64_t deadlineNs) {
  int64_t wake = deadlineNs;
  if (nextEvent_ < events_.size()) wake = std::min(wake, events_[nextEvent_].atNs);
  // Only the first wait to reach the limit adds a Close event. The flag keeps later waits from
  // adding more, and they then move the clock past the limit as usual.
  if (!limitReached_ && wake >= options_.timeLimitNs) {
    limitReached_ = true;
    wake = std::max(nowNs_, options_.timeLimitNs);
    Schedule(wake, HostEvent{HostEvent::Kind::Close});
  }
  // A wait for kNever with nothing pending leaves the clock alone, and a deadline already past
  // does not turn it back.
  if (wake != kNever) nowNs_ = std::max(nowNs_, wake);
}

bool VirtualHost::NextEvent(HostEvent& event) {
  if (nextEvent_ >= events_.size() || events_[nextEvent_].atNs > nowNs_) return false;
  event = events_[nextEvent_++].event;
  return true;
}

bool VirtualHost::InputExhausted() { return nextEvent_ >= events_.size(); }

void VirtualHost::WriteConsole(std::string_view utf8) {
  console_ += utf8;
  if (options_.echoConsole) std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void VirtualHost::WriteErrorLine(std::string_view utf8) {
  errors_.append(utf8).append("\n");
  // The length is passed because a string_view need not end in a null character.
  if (options_.echoErrors) std::fprintf(stderr, "%.*s\n", int(utf8.size()), utf8.data());
}

void VirtualHost::OpenDisplay() {
  displayOpen_ = true;
  ++displayOpenings_;
}

void VirtualHost::PresentFrame(const DisplayFrame& frame) {
  ++framesPresented_;
  if (onPresent) onPresent(frame);
}

void VirtualHost::StartSample(std::vector<uint8_t> samples, uint32_t rateHz) {
  samples_.push_back(SampleStart{nowNs_, std::move(samples), rateHz});
}

void VirtualHost::SetSpeakerTone(double frequencyHz) {
  tones_.push_back(ToneChange{nowNs_, frequencyHz});
}
