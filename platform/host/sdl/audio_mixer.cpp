#include "platform/host/sdl/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

namespace {

// The speaker at a loudness that sits under the sound card's samples.
constexpr int16_t kToneAmplitude = 3000;

constexpr std::size_t kConversionPieceBytes = 256;

// Takes everything the stream has converted so far; false on SDL's error.
bool Drain(SDL_AudioStream* stream, std::vector<int16_t>& out) {
  int16_t piece[1024];
  for (;;) {
    const int got = SDL_AudioStreamGet(stream, piece, int(sizeof piece));
    if (got < 0) return false;
    if (got == 0) return true;
    out.insert(out.end(), piece, piece + got / int(sizeof(int16_t)));
  }
}

}  // namespace

int NearestVolumeStep(int percent) {
  percent = std::clamp(percent, 0, 100);
  return (percent + kVolumeStepPercent / 2) / kVolumeStepPercent * kVolumeStepPercent;
}

int StepVolume(int percent, int steps) {
  return std::clamp(NearestVolumeStep(percent) + steps * kVolumeStepPercent, 0, 100);
}

AudioMixer::AudioMixer(uint32_t deviceRateHz) : deviceRateHz_(deviceRateHz) {}

bool AudioMixer::StartSample(std::span<const uint8_t> samples, uint32_t rateHz) {
  std::vector<int16_t> converted;
  if (!samples.empty() && rateHz > 0) {
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_U8, 1, int(rateHz), AUDIO_S16SYS, 1, int(deviceRateHz_));
    if (!stream) return false;
    // The whole sample goes through before it is handed over, so the audio thread never waits on
    // the converter. It goes in small pieces, drained after each: SDL 2.26 loses part of a single
    // large put when it raises the rate several times (800 bytes at 8000 Hz gave 1728 frames of
    // the 4800 due).
    bool ok = true;
    for (std::size_t at = 0; ok && at < samples.size(); at += kConversionPieceBytes) {
      const std::size_t piece = std::min(kConversionPieceBytes, samples.size() - at);
      ok = SDL_AudioStreamPut(stream, samples.data() + at, int(piece)) == 0 &&
           Drain(stream, converted);
    }
    ok = ok && SDL_AudioStreamFlush(stream) == 0 && Drain(stream, converted);
    SDL_FreeAudioStream(stream);
    if (!ok) return false;
  }
  std::lock_guard<std::mutex> guard(lock_);
  pendingSample_ = std::move(converted);
  samplePending_ = true;
  return true;
}

void AudioMixer::SetSpeakerTone(double frequencyHz) {
  std::lock_guard<std::mutex> guard(lock_);
  toneHz_ = frequencyHz;
}

void AudioMixer::SetLevel(SoundLevel level) {
  level.volumePercent = std::clamp(level.volumePercent, 0, 100);
  std::lock_guard<std::mutex> guard(lock_);
  level_ = level;
}

void AudioMixer::Mix(std::span<int16_t> out) {
  double toneHz = 0;
  SoundLevel level;
  {
    // The lock is held only to swap the hand-over in: no allocation and no conversion here.
    std::lock_guard<std::mutex> guard(lock_);
    if (samplePending_) {
      playing_.swap(pendingSample_);
      playedFrames_ = 0;
      samplePending_ = false;
      lastBeganNs_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count(),
                         std::memory_order_relaxed);
      samplesBegun_.fetch_add(1, std::memory_order_release);
    }
    toneHz = toneHz_;
    level = level_;
  }
  const int32_t gainPercent = level.muted ? 0 : level.volumePercent;
  const double phaseStep = toneHz > 0 ? toneHz / double(deviceRateHz_) : 0;
  for (int16_t& frame : out) {
    int32_t value = 0;
    if (playedFrames_ < playing_.size()) value = playing_[playedFrames_++];
    if (phaseStep > 0) {
      value += tonePhase_ < 0.5 ? kToneAmplitude : -kToneAmplitude;
      tonePhase_ += phaseStep;
      tonePhase_ -= double(int(tonePhase_));
    }
    frame = int16_t(std::clamp<int32_t>(value, -32768, 32767) * gainPercent / 100);
  }
}
