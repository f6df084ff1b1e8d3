#pragma once
// The host of tests and of the headless runner. Time is virtual and moves only inside the
// machine's waits, so a whole game runs in milliseconds and the same script always gives the same
// frames. Keys come from a script at given times or retrace numbers; the time of day (and so the
// random seed) is fixed by the test; console output, frames, samples and tones are captured.
//
// One host serves one run of the program: its clock starts at 0 with the machine.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host.h"

class VirtualHost final : public Host {
 public:
  struct Options {
    bool canOpenDisplay = true;
    bool hasAudio = true;
    TimeOfDay timeOfDay{};
    // Past this virtual time the window is closed, so that a program that never ends still does.
    int64_t timeLimitNs = int64_t(4) * 3600 * 1'000'000'000;
    // Also write the console output to standard output.
    bool echoConsole = false;
    // Also write the error lines to standard error.
    bool echoErrors = false;
  };

  struct SampleStart {
    int64_t atNs = 0;
    std::vector<uint8_t> samples;
    uint32_t rateHz = 0;
  };
  struct ToneChange {
    int64_t atNs = 0;
    double frequencyHz = 0;
  };

  VirtualHost();
  explicit VirtualHost(Options options);

  // The script. Events come in time order; events at the same time in the order given.
  void ScheduleKey(int64_t atNs, uint8_t character, uint8_t scanCode);
  void ScheduleKeyAtRetrace(uint64_t retrace, uint8_t character, uint8_t scanCode);
  void ScheduleBreak(int64_t atNs);
  void ScheduleClose(int64_t atNs);
  // The window loses focus with the pause setting on, and gets it back: the machine's time stands
  // still between the two, while this host's clock goes on.
  void SchedulePause(int64_t atNs);
  void ScheduleResume(int64_t atNs);

  // Called with every frame shown; what the test keeps of it is its own affair.
  std::function<void(const DisplayFrame&)> onPresent;

  const std::string& ConsoleText() const { return console_; }
  // The error lines, each with "\n" after it.
  const std::string& ErrorText() const { return errors_; }
  const std::vector<SampleStart>& Samples() const { return samples_; }
  const std::vector<ToneChange>& Tones() const { return tones_; }
  bool DisplayIsOpen() const { return displayOpen_; }
  int DisplayOpenings() const { return displayOpenings_; }
  uint64_t FramesPresented() const { return framesPresented_; }
  int FilesSavedCount() const { return filesSaved_; }
  // How often the machine asked for the world's events.
  uint64_t EventPumps() const { return eventPumps_; }

  // Host
  int64_t NowNs() override { return nowNs_; }
  void WaitUntil(int64_t deadlineNs) override;
  void PumpEvents() override { ++eventPumps_; }
  bool NextEvent(HostEvent& event) override;
  bool InputExhausted() override;
  TimeOfDay LocalTime() override { return options_.timeOfDay; }
  void FilesSaved() override { ++filesSaved_; }
  void WriteConsole(std::string_view utf8) override;
  void WriteErrorLine(std::string_view utf8) override;
  bool CanOpenDisplay() override { return options_.canOpenDisplay; }
  void OpenDisplay() override;
  void CloseDisplay() override { displayOpen_ = false; }
  void PresentFrame(const DisplayFrame& frame) override;
  bool HasAudio() override { return options_.hasAudio; }
  void StartSample(std::vector<uint8_t> samples, uint32_t rateHz) override;
  void SetSpeakerTone(double frequencyHz) override;

 private:
  struct ScheduledEvent {
    int64_t atNs = 0;
    HostEvent event;
  };
  void Schedule(int64_t atNs, HostEvent event);

  Options options_;
  int64_t nowNs_ = 0;
  std::vector<ScheduledEvent> events_;  // sorted by time
  std::size_t nextEvent_ = 0;
  bool limitReached_ = false;
  std::string console_;
  std::string errors_;
  std::vector<SampleStart> samples_;
  std::vector<ToneChange> tones_;
  bool displayOpen_ = false;
  int displayOpenings_ = 0;
  uint64_t framesPresented_ = 0;
  int filesSaved_ = 0;
  uint64_t eventPumps_ = 0;
};
