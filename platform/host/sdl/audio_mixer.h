#pragma once
// What the sound card and the PC speaker play, mixed for the audio device. The main thread hands
// over finished material; the audio thread only consumes it (see README.md beside this file).

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

class AudioMixer {
 public:
  explicit AudioMixer(uint32_t deviceRateHz);

  // Main thread. Converts the 8-bit unsigned sample to the device's rate (SDL_AudioStream) and
  // hands the finished copy over; it replaces the sample that plays. False when SDL could not
  // convert it (the sample is then dropped and what played goes on).
  bool StartSample(std::span<const uint8_t> samples, uint32_t rateHz);
  // Main thread. The speaker's square wave; 0 Hz is silent.
  void SetSpeakerTone(double frequencyHz);

  // Audio thread (the device callback). Fills `out` with the next frames, mono signed 16-bit.
  void Mix(std::span<int16_t> out);

  uint32_t DeviceRateHz() const { return deviceRateHz_; }

 private:
  const uint32_t deviceRateHz_;

  std::mutex lock_;
  // Guarded by lock_: the hand-over from the main thread.
  std::vector<int16_t> pendingSample_;
  bool samplePending_ = false;
  double toneHz_ = 0;

  // Audio thread only.
  std::vector<int16_t> playing_;
  std::size_t playedFrames_ = 0;
  double tonePhase_ = 0;  // 0 to 1 through one period
};
