#include "platform/host/sdl/sdl_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "platform/host/colour.h"
#include "platform/host/letterbox.h"
#include "platform/host/sdl/sdl_keys.h"

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
// A VGA monitor shows the 320x200 mode at 4:3: each pixel is 1.2 times as tall as wide, so the
// window's size is counted in 320x240 units.
constexpr int kShownHeight = 240;
constexpr int kAudioRateHz = 48000;
constexpr int kAudioBufferFrames = 512;

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::strcmp(value, "0") != 0;
}

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SdlHostSettings SdlHostSettings::FromEnvironment() {
  SdlHostSettings settings;
  settings.soundOff = EnvironmentFlag("SPINDROPPER_NOSOUND");
  settings.fullscreen = EnvironmentFlag("SPINDROPPER_FULLSCREEN");
  settings.benchMarkers = EnvironmentFlag("SPINDROPPER_BENCH_MARKERS");
  if (const char* scale = std::getenv("SPINDROPPER_SCALE")) {
    const int wanted = std::atoi(scale);
    if (wanted >= 1 && wanted <= 16) settings.windowScale = wanted;
  }
  if (const char* seconds = std::getenv("SPINDROPPER_BENCH_SECONDS")) {
    const int wanted = std::atoi(seconds);
    if (wanted >= 1 && wanted <= 3600) settings.benchSeconds = wanted;
  }
  return settings;
}

SdlHost::SdlHost(SdlHostSettings settings) : settings_(settings) {
  // Sharp pixels: nearest-neighbour scaling of the picture.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  videoReady_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GetNumVideoDisplays() > 0;
  if (!videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (!settings_.soundOff) OpenAudio();
}

SdlHost::~SdlHost() {
  CloseDisplay();
  if (audioDevice_ != 0) {
    SDL_CloseAudioDevice(audioDevice_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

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
  SDL_PauseAudioDevice(audioDevice_, 0);
}

void SdlHost::AudioCallback(void* mixer, Uint8* stream, int lengthBytes) {
  static_cast<AudioMixer*>(mixer)->Mix(
      std::span<int16_t>(reinterpret_cast<int16_t*>(stream), std::size_t(lengthBytes) / 2));
}

int64_t SdlHost::NowNs() { return SteadyNowNs(); }

// Never spins: with a window, SDL's event wait blocks for all but the last two milliseconds (its
// timeout counts in whole milliseconds and may wake late), and a precise sleep takes the rest.
// Events are pumped here only by that wait; the machine takes them through NextEvent right after.
void SdlHost::WaitUntil(int64_t deadlineNs) {
  for (;;) {
    if (!events_.empty()) return;
    const int64_t now = SteadyNowNs();
    if (now >= deadlineNs) return;
    const int64_t remainingNs = deadlineNs - now;
    if (window_ && remainingNs > 3'000'000) {
      const int64_t waitMs = std::min<int64_t>(remainingNs / 1'000'000 - 2, 100);
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, int(waitMs))) HandleEvent(event);
      continue;
    }
    // Without a window no event can come but the terminal's break, which SDL reports as a quit:
    // look for it at least every 50 ms.
    const int64_t sleepNs = window_ ? remainingNs : std::min<int64_t>(remainingNs, 50'000'000);
    std::this_thread::sleep_for(std::chrono::nanoseconds(sleepNs));
    if (!window_) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) HandleEvent(event);
    }
  }
}

bool SdlHost::NextEvent(HostEvent& event) {
  if (events_.empty()) {
    SDL_Event sdlEvent;
    while (SDL_PollEvent(&sdlEvent)) HandleEvent(sdlEvent);
  }
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void SdlHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: events_.push_back(HostEvent{HostEvent::Kind::Close}); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        events_.push_back(HostEvent{HostEvent::Kind::Close});
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Redraw();
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      if (key.sym == SDLK_RETURN && (key.mod & KMOD_ALT) != 0) {
        if (!event.key.repeat) ToggleFullscreen();
        break;
      }
      const KeyPress press =
          keyboard_.KeyDown(HidKeyOf(key.scancode), LayoutLetterOf(key.sym), ModifiersOf(key.mod));
      if (press.kind == KeyPress::Kind::Keystroke) {
        events_.push_back(HostEvent{HostEvent::Kind::Keystroke, press.keystroke.character,
                                    press.keystroke.scanCode});
      } else if (press.kind == KeyPress::Kind::Break) {
        events_.push_back(HostEvent{HostEvent::Kind::Break});
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (const Keystroke& keystroke : keyboard_.Text(event.text.text)) {
        events_.push_back(
            HostEvent{HostEvent::Kind::Keystroke, keystroke.character, keystroke.scanCode});
      }
      break;
    default: break;
  }
}

TimeOfDay SdlHost::LocalTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
  const auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
  return TimeOfDay{uint8_t(local.tm_hour), uint8_t(local.tm_min), uint8_t(local.tm_sec),
                   uint8_t(std::clamp<int64_t>(hundredths, 0, 99))};
}

void SdlHost::WriteConsole(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void SdlHost::OpenDisplay() {
  if (!videoReady_ || window_) return;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Spindropper", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * settings_.windowScale,
                             kShownHeight * settings_.windowScale, flags);
  if (!window_) return;
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  }
  if (texture_) {
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  }
  SDL_StartTextInput();
  paletteKnown_ = false;
  Redraw();
}

void SdlHost::CloseDisplay() {
  if (!window_) return;
  SDL_StopTextInput();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void SdlHost::ToggleFullscreen() {
  if (!window_) return;
  const bool isFullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, isFullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The picture scaled to fit, and black bars where the window is wider or taller than 4:3. Only
// the bars are filled: the picture covers the rest, and at the default size there are no bars.
void SdlHost::Redraw() {
  if (!renderer_) return;
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return;
  const PictureRect picture = FitPicture(outputWidth, outputHeight);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (picture.x > 0) {
    const SDL_Rect bars[2] = {
        {0, 0, picture.x, outputHeight},
        {picture.x + picture.width, 0, outputWidth - picture.x - picture.width, outputHeight}};
    SDL_RenderFillRects(renderer_, bars, 2);
  }
  if (picture.y > 0) {
    const SDL_Rect bars[2] = {
        {0, 0, outputWidth, picture.y},
        {0, picture.y + picture.height, outputWidth, outputHeight - picture.y - picture.height}};
    SDL_RenderFillRects(renderer_, bars, 2);
  }
  if (texture_) {
    const SDL_Rect shown{picture.x, picture.y, picture.width, picture.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &shown);
  } else {
    SDL_RenderClear(renderer_);
  }
  SDL_RenderPresent(renderer_);
}

void SdlHost::PresentFrame(const DisplayFrame& frame) {
  if (!texture_) return;
  UploadFrame(frame);
  Redraw();
  if (settings_.benchMarkers) CountBenchFrame();
}

void SdlHost::UploadFrame(const DisplayFrame& frame) {
  if (!texture_) return;
  if (!paletteKnown_ || frame.palette.size() != lastPalette_.size() ||
      !std::equal(frame.palette.begin(), frame.palette.end(), lastPalette_.begin())) {
    ExpandDacPalette(frame.palette, colours_);
    const std::size_t kept = std::min(frame.palette.size(), lastPalette_.size());
    std::copy_n(frame.palette.begin(), kept, lastPalette_.begin());
    paletteKnown_ = frame.palette.size() == lastPalette_.size();
  }
  void* pixels = nullptr;
  int pitchBytes = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitchBytes) != 0) return;
  const std::size_t available = frame.pixels.size();
  for (int y = 0; y < kScreenHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitchBytes);
    const std::size_t rowStart = std::size_t(y) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::size_t at = rowStart + std::size_t(x);
      row[x] = colours_[at < available ? frame.pixels[at] : 0];
    }
  }
  SDL_UnlockTexture(texture_);
}

// The window benchmark's markers, as the measuring harness expects them in the working directory:
// START.TXT just before the first frame is counted, RESULT.TXT right after the last; then the
// program stays idle for 200 ms, so that its CPU time can be read, and ends at once with exit
// code 0 (the harness takes any other code for a failed run).
void SdlHost::CountBenchFrame() {
  if (benchDone_) return;
  const int64_t now = SteadyNowNs();
  if (benchStartNs_ < 0) {
    if (std::FILE* marker = std::fopen("START.TXT", "w")) std::fclose(marker);
    benchStartNs_ = now;
    return;
  }
  ++benchFrames_;
  const double seconds = double(now - benchStartNs_) / 1e9;
  if (seconds < settings_.benchSeconds) return;
  if (std::FILE* result = std::fopen("RESULT.TXT", "w")) {
    std::fprintf(result, "frames=%llu seconds=%.3f fps=%.2f\n", (unsigned long long)benchFrames_,
                 seconds, double(benchFrames_) / seconds);
    std::fclose(result);
  }
  std::fprintf(stderr, "frames=%llu seconds=%.3f fps=%.2f\n", (unsigned long long)benchFrames_,
               seconds, double(benchFrames_) / seconds);
  benchDone_ = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  CloseDisplay();
  if (audioDevice_ != 0) SDL_CloseAudioDevice(audioDevice_);
  SDL_Quit();
  std::fflush(stdout);
  std::_Exit(0);
}

void SdlHost::StartSample(std::vector<uint8_t> samples, uint32_t rateHz) {
  if (mixer_) mixer_->StartSample(samples, rateHz);
}

void SdlHost::SetSpeakerTone(double frequencyHz) {
  if (mixer_) mixer_->SetSpeakerTone(frequencyHz);
}
