#pragma once
// The measuring scripts' host: the real SDL host inside, and around it what a run of the native
// floor's harness needs and what the latency benchmark measures. Nothing of it is in the game's
// own program: the shipping host knows nothing of benchmarks.
//
// - Markers: START.TXT in the working directory when the first frame is handed over, RESULT.TXT
//   ("frames=N seconds=S fps=F") after the run's length of frames; then the program idles 200 ms,
//   so that the harness can read its CPU time, and ends through the machine's own way out, as the
//   window's close button would: the program's exit procedures run and the host closes.
// - Latency: during play, key presses pushed into SDL's event queue at random moments (the
//   cannon moved right or left, then stopped), each timed from the push to the moment the first
//   frame showing the cannon's first step reached the window. And each sample's start, timed to
//   the audio callback that began playing it.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/sdl/sdl_host.h"

class BenchHost final : public Host {
 public:
  struct Options {
    double runSeconds = 20;  // from the first frame to RESULT.TXT
    int latencyPresses = 0;  // 0: no latency run
    int latencyShots = 20;   // shots fired after the presses, for the sample starts
    uint32_t seed = 1;
  };

  BenchHost(SdlHost& inner, Options options);

  // Whether the run ended because this host ended it (not the program by itself).
  bool EndedTheRun() const { return endedRun_; }
  const std::vector<double>& KeyLatenciesMs() const { return keyLatenciesMs_; }
  const std::vector<double>& SampleLatenciesMs() const { return sampleLatenciesMs_; }

  int64_t NowNs() override { return inner_.NowNs(); }
  void WaitUntil(int64_t deadlineNs) override;
  void WaitForInput(int64_t deadlineNs) override;
  void PumpEvents() override { inner_.PumpEvents(); }
  bool NextEvent(HostEvent& event) override;
  bool InputExhausted() override { return inner_.InputExhausted(); }
  TimeOfDay LocalTime() override { return inner_.LocalTime(); }
  void WriteConsole(std::string_view utf8) override { inner_.WriteConsole(utf8); }
  bool CanOpenDisplay() override { return inner_.CanOpenDisplay(); }
  void OpenDisplay() override { inner_.OpenDisplay(); }
  void CloseDisplay() override { inner_.CloseDisplay(); }
  void PresentFrame(const DisplayFrame& frame) override;
  bool HasAudio() override { return inner_.HasAudio(); }
  void StartSample(std::vector<uint8_t> samples, uint32_t rateHz) override;
  void SetSpeakerTone(double frequencyHz) override { inner_.SetSpeakerTone(frequencyHz); }

 private:
  enum class Stage : uint8_t { ToPlay, Still, Pressed, Moving, Stopping, Shooting, Done };

  void Drive(const DisplayFrame& frame);
  void PushKey(int scancode, int keycode);
  void TakeSampleStarts();
  void FrameShown(uint64_t retrace);

  SdlHost& inner_;
  Options options_;
  std::mt19937 random_;

  int64_t startNs_ = -1;
  uint64_t frames_ = 0;
  bool closing_ = false;
  bool endedRun_ = false;

  // The latency run.
  Stage stage_ = Stage::ToPlay;
  int64_t nextActionNs_ = 0;
  int64_t pressNs_ = 0;
  int cannonAtPress_ = -1;
  int lastCannon_ = -1;
  int stillFrames_ = 0;
  bool pressRight_ = true;
  uint64_t effectRetrace_ = 0;
  bool effectSeen_ = false;
  int presses_ = 0;
  int shots_ = 0;
  std::vector<double> keyLatenciesMs_;

  uint64_t samplesBegunBefore_ = 0;
  std::vector<int64_t> sampleStartsNs_;  // started, not yet heard
  std::vector<double> sampleLatenciesMs_;
};
