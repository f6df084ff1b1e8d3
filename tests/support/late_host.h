#pragma once
// A host whose clock goes as a real one does: it wakes late by a varying amount up to 2.5 ms, now
// and then stalls for 400 ms (a busy machine), moves on a little at every look (the program's own
// work), and gets its events at moments of its own clock, which need not be any point of the
// machine's. What the program sees on it must be what a replay of its recording shows under the
// virtual host.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"

class LateHost final : public Host {
 public:
  // Events at moments of this host's clock, which starts at `startNs`; in time order.
  LateHost(std::vector<std::pair<int64_t, HostEvent>> events, int64_t startNs,
           bool hasAudio = false, TimeOfDay timeOfDay = {13, 14, 15, 16});

  static constexpr int64_t kStallNs = 400'000'000;

  // Called with every frame shown.
  std::function<void(const DisplayFrame&)> onPresent;

  int64_t LongestLateNs() const { return longestLateNs_; }
  const std::string& ConsoleText() const { return console_; }

  int64_t NowNs() override { return nowNs_ += 3'000; }
  void WaitUntil(int64_t deadlineNs) override;
  bool NextEvent(HostEvent& event) override;
  bool InputExhausted() override { return next_ >= events_.size(); }
  TimeOfDay LocalTime() override { return timeOfDay_; }
  void WriteConsole(std::string_view utf8) override { console_ += utf8; }
  bool CanOpenDisplay() override { return true; }
  void OpenDisplay() override {}
  void CloseDisplay() override {}
  void PresentFrame(const DisplayFrame& frame) override {
    if (onPresent) onPresent(frame);
  }
  bool HasAudio() override { return hasAudio_; }
  void StartSample(std::vector<uint8_t>, uint32_t) override {}
  void SetSpeakerTone(double) override {}

 private:
  std::vector<std::pair<int64_t, HostEvent>> events_;
  std::size_t next_ = 0;
  int64_t nowNs_ = 0;
  bool hasAudio_ = false;
  TimeOfDay timeOfDay_;
  uint32_t random_ = 12345;
  int64_t longestLateNs_ = 0;
  std::string console_;
};
