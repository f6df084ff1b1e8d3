// The SDL host's audio output: the device, its callback and the hand-over to the mixer.

#include "platform/host/sdl/sdl_host.h"

namespace {

constexpr int kAudioRateHz = 48000;
constexpr int kAudioBufferFrames = 512;

}  // namespace

void SdlHost::OpenAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kAudioBufferFrames;
  wanted.callback = AudioCallback;
  // SDL converts to what the device takes when it differs; the mixer works at the rate asked.
  mixer_ = std::make_unique<AudioMixer>(uint32_t(kAudioRateHz));
  wanted.userdata = mixer_.get();
  audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (audioDevice_ == 0) {
    mixer_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  ApplySoundLevel();
  SDL_PauseAudioDevice(audioDevice_, 0);
}

void SdlHost::AudioCallback(void* mixer, Uint8* stream, int lengthBytes) {
  static_cast<AudioMixer*>(mixer)->Mix(
      std::span<int16_t>(reinterpret_cast<int16_t*>(stream), std::size_t(lengthBytes) / 2));
}

void SdlHost::StartSample(std::vector<uint8_t> samples, uint32_t rateHz) {
  if (mixer_) mixer_->StartSample(samples, rateHz);
}

void SdlHost::SetSpeakerTone(double frequencyHz) {
  if (mixer_) mixer_->SetSpeakerTone(frequencyHz);
}
