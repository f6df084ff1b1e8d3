#pragma once
// What the sound card and the PC speaker play, mixed for the audio device. The main thread hands
// over finished material; the audio thread only consumes it (see README.md beside this file).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

// The player's master volume, 0 to 100 % in steps of 10, and mute, over the sound card's samples
// and the speaker alike.
inline constexpr int kVolumeStepPercent = 10;
struct SoundLevel {
  int volumePercent = 100;
  bool muted = false;
  constexpr bool operator==(const SoundLevel&) const = default;
};
// The step of 10 % nearest to `percent` (halves up), within 0 to 100.
int NearestVolumeStep(int percent);
// The volume `steps` steps up (or down, when negative) from the step nearest `percent`, within 0
// to 100.
int StepVolume(int percent, int steps);

class AudioMixer {
 public:
  explicit AudioMixer(uint32_t deviceRateHz);

  // Main thread. Converts the 8-bit unsigned sample to the device's rate (SDL_AudioStream) and
  // hands the finished copy over; it replaces the sample that plays. False when SDL could not
  // convert it (the sample is then dropped and what played goes on).
  bool StartSample(std::span<const uint8_t> samples, uint32_t rateHz);
  // Main thread. The speaker's square wave; 0 Hz is silent.
  void SetSpeakerTone(double frequencyHz);
  // Main thread. The level of everything that follows. Muted, the sample and the tone play on
  // unheard: unmuted, they are heard from where they have come to by then.
  void SetLevel(SoundLevel level);

  // Audio thread (the device callback). Fills `out` with the next frames, mono signed 16-bit.
  void Mix(std::span<int16_t> out);

  // Any thread: how many handed-over samples the device has begun to play, and the steady clock's
  // time (ns) of the callback that began the last: for the benchmark of a sample's start.
  uint64_t SamplesBegun() const { return samplesBegun_.load(std::memory_order_acquire); }
  int64_t LastBeganNs() const { return lastBeganNs_.load(std::memory_order_acquire); }

 private:
  const uint32_t deviceRateHz_;

  std::mutex lock_;
  // Guarded by lock_: the hand-over from the main thread.
  std::vector<int16_t> pendingSample_;
  bool samplePending_ = false;
  double toneHz_ = 0;
  SoundLevel level_;

  // Audio thread only.
  std::vector<int16_t> playing_;
  std::size_t playedFrames_ = 0;
  double tonePhase_ = 0;  // 0 to 1 through one period

  std::atomic<uint64_t> samplesBegun_{0};
  std::atomic<int64_t> lastBeganNs_{0};
};
