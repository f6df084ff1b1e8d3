// The SDL host's audio output: the device, its callback and the hand-over to the mixer.

#include <cstdio>
#include <string>

#include "platform/host/sdl/library_lines.h"
#include "platform/host/sdl/sdl_host.h"

namespace {

constexpr int kAudioRateHz = 48000;
constexpr int kAudioBufferFrames = 512;

}  // namespace

// ALSA's lines of its search for a device are held while SDL opens one. Where the machine has no
// sound card they say only that, at every start, as the game's own line does; where it has one
// that could not be opened (busy, not the player's), they are the reason, and follow one line of
// SDL's.
void SdlHost::OpenAudio() {
  const HeldLibraryLines probe;
  auto sayWhyWithACard = [&](const std::string& why) {
    if (!HasSoundCardDevice()) return;
    std::string lines = "Spindropper: the sound card could not be opened: " + why + "\n";
    for (const std::string& line : probe.Lines()) lines += line + "\n";
    std::fputs(lines.c_str(), stderr);
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return sayWhyWithACard(SDL_GetError());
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
    sayWhyWithACard(SDL_GetError());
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
