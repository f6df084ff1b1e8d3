#pragma once
// A host that passes every call to another: the base of hosts that change one or two things of a
// real one (the time of day a world table's ticket gives, the keys of a replay being watched)
// and leave it the window, the sound and the clock.

#include <utility>

#include "platform/host/host.h"

class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& inner) : inner_(inner) {}

  int64_t NowNs() override { return inner_.NowNs(); }
  void WaitUntil(int64_t deadlineNs) override { inner_.WaitUntil(deadlineNs); }
  void WaitForInput(int64_t deadlineNs) override { inner_.WaitForInput(deadlineNs); }
  void PumpEvents() override { inner_.PumpEvents(); }
  bool NextEvent(HostEvent& event) override { return inner_.NextEvent(event); }
  bool InputExhausted() override { return inner_.InputExhausted(); }
  TimeOfDay LocalTime() override { return inner_.LocalTime(); }
  void FilesSaved() override { inner_.FilesSaved(); }
  void WriteConsole(std::string_view utf8) override { inner_.WriteConsole(utf8); }
  void WriteErrorLine(std::string_view utf8) override { inner_.WriteErrorLine(utf8); }
  bool CanOpenDisplay() override { return inner_.CanOpenDisplay(); }
  void OpenDisplay() override { inner_.OpenDisplay(); }
  void CloseDisplay() override { inner_.CloseDisplay(); }
  void PresentFrame(const DisplayFrame& frame) override { inner_.PresentFrame(frame); }
  bool HasAudio() override { return inner_.HasAudio(); }
  void StartSample(std::vector<uint8_t> samples, uint32_t rateHz) override {
    inner_.StartSample(std::move(samples), rateHz);
  }
  void SetSpeakerTone(double frequencyHz) override { inner_.SetSpeakerTone(frequencyHz); }

 protected:
  Host& Inner() { return inner_; }

 private:
  Host& inner_;
};

// The real host with the time of day fixed: the game seeds its random numbers from it, and a
// world table's ticket gives the seed that its run must start from.
class FixedTimeOfDayHost final : public ForwardingHost {
 public:
  FixedTimeOfDayHost(Host& inner, TimeOfDay time) : ForwardingHost(inner), time_(time) {}
  TimeOfDay LocalTime() override { return time_; }

 private:
  TimeOfDay time_;
};
