#include "platform/host/sdl/audio_mixer.h"

#include <SDL.h>

#include <algorithm>

namespace {

// The speaker at a loudness that sits under the sound card's samples.
constexpr int16_t kToneAmplitude = 3000;

}  // namespace

AudioMixer::AudioMixer(uint32_t deviceRateHz) : deviceRateHz_(deviceRateHz) {}

bool AudioMixer::StartSample(std::span<const uint8_t> samples, uint32_t rateHz) {
  std::vector<int16_t> converted;
  if (!samples.empty() && rateHz > 0) {
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_U8, 1, int(rateHz), AUDIO_S16SYS, 1,
                                                 int(deviceRateHz_));
    if (!stream) return false;
    // The whole sample goes in and is flushed, so all of it is ready before it is handed over:
    // the audio thread never waits on the converter.
    bool ok = SDL_AudioStreamPut(stream, samples.data(), int(samples.size())) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
      converted.resize(std::size_t(SDL_AudioStreamAvailable(stream)) / sizeof(int16_t));
      const int got = SDL_AudioStreamGet(stream, converted.data(),
                                         int(converted.size() * sizeof(int16_t)));
      ok = got >= 0;
      if (ok) converted.resize(std::size_t(got) / sizeof(int16_t));
    }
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

void AudioMixer::Mix(std::span<int16_t> out) {
  double toneHz = 0;
  {
    // The lock is held only to swap the hand-over in: no allocation and no conversion here.
    std::lock_guard<std::mutex> guard(lock_);
    if (samplePending_) {
      playing_.swap(pendingSample_);
      playedFrames_ = 0;
      samplePending_ = false;
    }
    toneHz = toneHz_;
  }
  const double phaseStep = toneHz > 0 ? toneHz / double(deviceRateHz_) : 0;
  for (int16_t& frame : out) {
    int32_t value = 0;
    if (playedFrames_ < playing_.size()) value = playing_[playedFrames_++];
    if (phaseStep > 0) {
      value += tonePhase_ < 0.5 ? kToneAmplitude : -kToneAmplitude;
      tonePhase_ += phaseStep;
      tonePhase_ -= double(int(tonePhase_));
    }
    frame = int16_t(std::clamp<int32_t>(value, -32768, 32767));
  }
}
