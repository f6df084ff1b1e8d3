#include "tools/data_builder/sound_synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "resources/resource_file_layout.h"

namespace DataBuilder {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A note of a melody: its start and length in beats, its pitch as a MIDI note number (69 is the A
// of 440 Hz) and its loudness.
struct Note {
  double startBeat = 0.0;
  double lengthBeats = 0.0;
  int pitch = 69;
  double loudness = 1.0;
};

// The timbre of a voice: the weights of its harmonics, with vibrato and the shape of each note.
struct Voice {
  std::array<double, 8> harmonicWeights = {1.0};  // fundamental first
  double vibratoHz = 0.0;
  double vibratoSemitones = 0.0;
  double attackSeconds = 0.01;
  double releaseSeconds = 0.04;
  double decayPerSecond = 0.0;  // exponential fall of the note while it holds
};

double PitchHz(double pitch) { return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0); }

// Adds one note to the mix. Harmonics at or above half the rate are left out, so that nothing
// folds back into a false tone at the low rates of the sound card.
void AddNote(std::vector<double>& mix, int rateHz, double beatSeconds, const Voice& voice,
             const Note& note, double pitchFallSemitones = 0.0) {
  const double startSeconds = note.startBeat * beatSeconds;
  const double lengthSeconds = note.lengthBeats * beatSeconds;
  const auto first = static_cast<std::size_t>(startSeconds * rateHz);
  const auto count = static_cast<std::size_t>(lengthSeconds * rateHz);
  double phase = 0.0;
  for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
    const double t = static_cast<double>(i) / rateHz;
    const double progress = static_cast<double>(i) / static_cast<double>(count);
    const double vibrato =
        voice.vibratoSemitones * std::sin(kTwoPi * voice.vibratoHz * t) * std::min(1.0, t / 0.08);
    const double frequencyHz = PitchHz(note.pitch + vibrato - pitchFallSemitones * progress);
    phase += kTwoPi * frequencyHz / rateHz;
    double value = 0.0;
    double harmonic = 1.0;
    for (double weight : voice.harmonicWeights) {
      if (frequencyHz * harmonic < rateHz / 2.0) value += weight * std::sin(phase * harmonic);
      harmonic += 1.0;
    }
    const double attack = std::min(1.0, t / voice.attackSeconds);
    const double release = std::min(1.0, (lengthSeconds - t) / voice.releaseSeconds);
    const double envelope = attack * std::max(0.0, release) * std::exp(-voice.decayPerSecond * t);
    mix[first + i] += note.loudness * envelope * value;
  }
}

void AddMelody(std::vector<double>& mix, int rateHz, double beatSeconds, const Voice& voice,
               std::initializer_list<Note> notes) {
  for (const Note& note : notes) AddNote(mix, rateHz, beatSeconds, voice, note);
}

// Scales the mix to a comfortable peak, fades it in and out so that it starts and ends on the
// silent level without a click, and turns it into unsigned bytes.
std::vector<uint8_t> ToBytes(std::vector<double> mix, int rateHz, double peak) {
  double loudest = 0.0;
  for (double value : mix) loudest = std::max(loudest, std::abs(value));
  const double gain = loudest > 0.0 ? peak / loudest : 0.0;
  const std::size_t fadeIn = static_cast<std::size_t>(0.004 * rateHz);
  const std::size_t fadeOut = static_cast<std::size_t>(0.020 * rateHz);
  std::vector<uint8_t> bytes(mix.size(), kSilentLevel);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    double value = mix[i] * gain;
    if (i < fadeIn) value *= static_cast<double>(i) / fadeIn;
    const std::size_t fromEnd = mix.size() - 1 - i;
    if (fromEnd < fadeOut) value *= static_cast<double>(fromEnd) / fadeOut;
    const long level = std::lround(kSilentLevel + 127.0 * value);
    bytes[i] = static_cast<uint8_t>(std::clamp(level, 1L, 255L));
  }
  return bytes;
}

// A hollow, slightly wavering organ for the title: odd harmonics strongest, like a stopped pipe.
constexpr Voice kOrganVoice{{1.0, 0.15, 0.45, 0.05, 0.2}, 5.5, 0.12, 0.01, 0.05, 1.2};
constexpr Voice kBassVoice{{1.0, 0.5, 0.3}, 0.0, 0.0, 0.02, 0.08, 0.8};

// First title jingle: a creeping minor line that climbs and slips back to its start, over a
// quiet low A that must not cover the tune. Nine beats fill the 10000 bytes at 6000 Hz.
std::vector<uint8_t> IntroJingleOne(int lengthBytes, int rateHz) {
  std::vector<double> mix(static_cast<std::size_t>(lengthBytes), 0.0);
  const double beatSeconds = static_cast<double>(lengthBytes) / rateHz / 9.0;
  AddMelody(mix, rateHz, beatSeconds, kOrganVoice,
            {{0, 1, 64},
             {1, 1, 69},
             {2, 1, 72},
             {3, 1, 71},
             {4, 1, 69},
             {5, 1, 64},
             {6, 1, 65},
             {7, 1, 63},
             {8, 1, 64}});
  AddMelody(mix, rateHz, beatSeconds, kBassVoice,
            {{0, 3, 45, 0.35}, {3, 3, 45, 0.3}, {6, 3, 40, 0.35}});
  return ToBytes(std::move(mix), rateHz, 0.8);
}

// Second title jingle: the answer, falling through the dominant to land on A with a long,
// trembling last note. Eight beats fill the 8810 bytes at 6000 Hz.
std::vector<uint8_t> IntroJingleTwo(int lengthBytes, int rateHz) {
  std::vector<double> mix(static_cast<std::size_t>(lengthBytes), 0.0);
  const double beatSeconds = static_cast<double>(lengthBytes) / rateHz / 8.0;
  AddMelody(mix, rateHz, beatSeconds, kOrganVoice,
            {{0, 1, 72}, {1, 1, 71}, {2, 1, 68}, {3, 1, 64}, {4, 4, 69, 1.1}});
  AddMelody(mix, rateHz, beatSeconds, kBassVoice,
            {{0, 2, 45, 0.3}, {2, 2, 40, 0.35}, {4, 4, 45, 0.4}, {4, 4, 52, 0.2}});
  return ToBytes(std::move(mix), rateHz, 0.8);
}

// Game over: the old arcade lament, four falling semitones, the last one sagging and wobbling.
std::vector<uint8_t> GameOverPhrase(int lengthBytes, int rateHz) {
  std::vector<double> mix(static_cast<std::size_t>(lengthBytes), 0.0);
  const double beatSeconds = static_cast<double>(lengthBytes) / rateHz / 5.0;
  constexpr Voice kBrassVoice{{1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14}, 6.0, 0.0, 0.008, 0.05, 0.6};
  AddMelody(mix, rateHz, beatSeconds, kBrassVoice, {{0, 1, 67}, {1, 1, 66}, {2, 1, 65}});
  constexpr Voice kLastVoice{{1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14}, 7.0, 0.35, 0.008, 0.25, 0.9};
  AddNote(mix, rateHz, beatSeconds, kLastVoice, {3, 2, 64}, 1.0);
  return ToBytes(std::move(mix), rateHz, 0.8);
}

// The shot: a falling square-ish zap with a short burst of noise at its start.
std::vector<uint8_t> ShotZap(int lengthBytes, int rateHz) {
  std::vector<double> mix(static_cast<std::size_t>(lengthBytes), 0.0);
  const double lengthSeconds = static_cast<double>(lengthBytes) / rateHz;
  uint32_t noiseState = 0x2545F491u;
  double phase = 0.0;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double t = static_cast<double>(i) / rateHz;
    const double progress = t / lengthSeconds;
    const double frequencyHz = 1900.0 * std::pow(140.0 / 1900.0, progress);
    phase += kTwoPi * frequencyHz / rateHz;
    double value = 0.0;
    for (int harmonic = 1; harmonic <= 9; harmonic += 2) {
      if (frequencyHz * harmonic < rateHz / 2.0) value += std::sin(phase * harmonic) / harmonic;
    }
    noiseState = noiseState * 1664525u + 1013904223u;
    const double noise = static_cast<double>(noiseState >> 8) / (1u << 24) * 2.0 - 1.0;
    const double noiseShare = std::exp(-t / 0.018);
    mix[i] = (value * (1.0 - 0.6 * noiseShare) + 0.6 * noise * noiseShare) * std::exp(-t / 0.09) *
             std::min(1.0, t / 0.002);
  }
  return ToBytes(std::move(mix), rateHz, 0.85);
}

}  // namespace

std::vector<SampleSound> SynthesiseSamples() {
  std::vector<SampleSound> samples = {
      {"first title jingle", ResourceFile::kIntroSample1Bytes, 6000, {}},
      {"second title jingle", ResourceFile::kIntroSample2Bytes, 6000, {}},
      {"game over", ResourceFile::kGameOverSampleBytes, 8000, {}},
      {"shot", ResourceFile::kShotSampleBytes, 11000, {}},
  };
  samples[0].bytes = IntroJingleOne(samples[0].lengthBytes, samples[0].rateHz);
  samples[1].bytes = IntroJingleTwo(samples[1].lengthBytes, samples[1].rateHz);
  samples[2].bytes = GameOverPhrase(samples[2].lengthBytes, samples[2].rateHz);
  samples[3].bytes = ShotZap(samples[3].lengthBytes, samples[3].rateHz);
  return samples;
}

}  // namespace DataBuilder
