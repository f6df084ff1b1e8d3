#include "platform/host/sdl/sdl_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/host/sdl/library_lines.h"
#include "platform/host/sdl/sdl_keys.h"
#include "platform/host/sdl/sdl_painters.h"

namespace {

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// SDL's stand-ins for a screen: "offscreen" (which SDL falls back to when nothing else opens,
// without a DISPLAY for instance) and "dummy" report a display that nobody sees. They count as one
// only when SDL_VIDEODRIVER names them on purpose (a benchmark, a test); otherwise the game would
// play in a window no one can see, for as long as nobody kills it, instead of saying it has no VGA.
bool SdlDriverShowsNothing(const char* driver, const char* wanted) {
  if (!driver) return true;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return false;
  if (!wanted) return true;
  // The variable may name several drivers, separated by commas.
  const std::string list = std::string(",") + wanted + ",";
  return list.find("," + name + ",") == std::string::npos;
}

std::string NoDisplayLine(const char* display, const char* waylandDisplay, const char* videoDriver,
                          const std::string& sdlError) {
  auto set = [](const char* value) { return value && *value; };
  std::string why;
  if (set(videoDriver)) {
    why = std::string("SDL_VIDEODRIVER=") + videoDriver + " gave none that shows";
  } else if (set(display) && set(waylandDisplay)) {
    why = std::string("neither the X display \"") + display +
          "\" (DISPLAY) nor the Wayland display \"" + waylandDisplay +
          "\" (WAYLAND_DISPLAY) answered";
  } else if (set(display)) {
    why = std::string("the X display \"") + display + "\" (DISPLAY) did not answer";
  } else if (set(waylandDisplay)) {
    why = std::string("the Wayland display \"") + waylandDisplay +
          "\" (WAYLAND_DISPLAY) did not answer";
  } else {
    why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  if (!sdlError.empty()) why += "; SDL: " + sdlError;
  return "Spindropper: no display could be opened: " + why +
         ". The game needs a window: start it on a desktop, from its menu or a terminal there, or "
         "set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a display of yours.";
}

void PushSdlKey(SDL_Scancode scancode, SDL_Keycode key, const char* text) {
  SDL_Event press{};
  press.type = SDL_KEYDOWN;
  press.key.state = SDL_PRESSED;
  press.key.keysym.scancode = scancode;
  press.key.keysym.sym = key;
  SDL_PushEvent(&press);
  if (text) {
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
    SDL_PushEvent(&typed);
  }
  SDL_Event release = press;
  release.type = SDL_KEYUP;
  release.key.state = SDL_RELEASED;
  SDL_PushEvent(&release);
}

SdlHost::SdlHost(SdlHostSettings settings)
    : settings_(settings),
      level_{NearestVolumeStep(settings.volumePercent), settings.muted},
      remap_(ParseKeyRemap(settings.keys).remap),
      gamepads_(ParseGamepadMapping(settings.gamepad).mapping) {
  // The settings' table lets only the names it lists through; anything else keeps the default.
  ParseRendererSetting(settings_.renderer, renderer_);
  ParsePresentationSetting(settings_.presentation, presentation_);
  ParseScalingMode(settings_.scaling, scaling_);
  {
    // Wayland's "XDG_RUNTIME_DIR is invalid or not set" where no display is: the line of
    // NoDisplayLine says instead what the player needs to know.
    const HeldLibraryLines quietProbe;
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const std::string sdlError = started ? std::string() : SDL_GetError();
    videoReady_ =
        started && SDL_GetNumVideoDisplays() > 0 &&
        !SdlDriverShowsNothing(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"));
    if (!videoReady_) {
      noDisplayLine_ = NoDisplayLine(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                     std::getenv("SDL_VIDEODRIVER"), sdlError);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
  }
  if (!settings_.soundOff) OpenAudio();
  // Gamepads already plugged in are announced as added, as later ones are.
  gamepadsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  StartWatchingEnds();
}

SdlHost::~SdlHost() {
  StopWatchingEnds();
  CloseDisplay();
  for (const auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
  controllers_.clear();
  if (gamepadsReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (audioDevice_ != 0) {
    SDL_CloseAudioDevice(audioDevice_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // After a lost X connection SDL's video is left as it is: closing its second connection to the
  // server, which has no handler of ours, would end the process in Xlib's exit(1). The process ends
  // right after; the system takes back what is left.
  if (DisplayConnectionLost()) return;
  if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

int64_t SdlHost::NowNs() { return SteadyNowNs(); }

// Never spins. A plain wait does not look at SDL's events at all: the machine pumps them once a
// retrace while the window shows, and without a window the only event that can come is the
// terminal's break, which SDL reports as a quit: it is looked for at least every 50 ms. A wait for
// input blocks in SDL's event wait alone, its timeout rounded up to whole milliseconds: it wakes
// once, at most a millisecond late (the machine's time does not care; a frame reaches the window
// that much later). Where frames go to the window at the monitor's syncs, either wait wakes
// before a sync to show a waiting frame.
void SdlHost::WaitUntil(int64_t deadlineNs) { SleepPresenting(deadlineNs, false); }

void SdlHost::WaitForInput(int64_t deadlineNs) { SleepPresenting(deadlineNs, true); }

void SdlHost::SleepPresenting(int64_t deadlineNs, bool forInput) {
  for (;;) {
    TakeOutsideEnds();
    if (!events_.empty()) return;
    int64_t now = SteadyNowNs();
    if (now >= deadlineNs) return;
    int64_t wakeNs = deadlineNs;
    if (window_ && timing_ == PresentTiming::AtSync) {
      wakeNs = NextHostWakeNs(now, deadlineNs, syncs_, frames_);
      if (wakeNs <= now) {
        if (frames_.AtSync()) ShowKeptFrame();
        continue;
      }
    }
    const int64_t remainingNs = wakeNs - now;
    if (!window_) {
      std::this_thread::sleep_for(
          std::chrono::nanoseconds(std::min<int64_t>(remainingNs, 50'000'000)));
      SDL_Event event;
      while (SDL_PollEvent(&event)) HandleEvent(event);
      continue;
    }
    if (forInput && remainingNs > 1'000'000) {
      // Rounded up to SDL's whole milliseconds: one wake at most a millisecond after the
      // deadline, where a precise sleep for the last of it would wake the host twice a wait.
      const int64_t waitMs = std::min<int64_t>((remainingNs + 999'999) / 1'000'000, 100);
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, int(waitMs))) {
        HandleEvent(event);
        TakeQueuedEvents();
      }
      continue;
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(remainingNs));
  }
}

void SdlHost::PumpEvents() {
  SDL_PumpEvents();
  TakeQueuedEvents();
}

// What SDL has queued, without asking the window system again (SDL_PollEvent would, every call).
void SdlHost::TakeQueuedEvents() {
  SDL_Event events[16];
  int taken = 0;
  while ((taken = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < taken; ++i) HandleEvent(events[i]);
  }
}

bool SdlHost::NextEvent(HostEvent& event) {
  TakeOutsideEnds();
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

// Every event of SDL's becomes what the machine hears of it here, and nowhere else.
void SdlHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: events_.push_back(HostEvent{HostEvent::Kind::Close}); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        events_.push_back(HostEvent{HostEvent::Kind::Close});
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        FocusChanged(false);
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        FocusChanged(true);
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        drawAgain_ = true;
      } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
        layOutAgain_ = true;
      }
      break;
    case SDL_KEYDOWN: {
      if (TakeHostKey(event.key) || TakeRemappedKey(event.key)) break;
      const SDL_Keysym& key = event.key.keysym;
      const KeyPress press =
          keyboard_.KeyDown(HidKeyOf(key.scancode), LayoutLetterOf(key.sym), ModifiersOf(key.mod));
      if (press.kind == KeyPress::Kind::Keystroke) {
        PushKeystroke(press.keystroke);
      } else if (press.kind == KeyPress::Kind::Break) {
        events_.push_back(HostEvent{HostEvent::Kind::Break});
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (const Keystroke& keystroke : keyboard_.Text(event.text.text)) PushKeystroke(keystroke);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION: HandleGamepadEvent(event); break;
    default: break;
  }
}

void SdlHost::PushKeystroke(const Keystroke& keystroke) {
  events_.push_back(HostEvent{HostEvent::Kind::Keystroke, keystroke.character, keystroke.scanCode});
}

// With the pause setting, the machine's time stands still while the window has no focus, and
// the sound stops where it is: the audio device is paused, so neither a sample nor the speaker
// goes on meanwhile. With the mute setting the sound is silent while the game plays on.
void SdlHost::FocusChanged(bool focused) {
  focused_ = focused;
  ApplySoundLevel();
  if (!settings_.pauseOnFocusLoss || paused_ == !focused) return;
  paused_ = !focused;
  events_.push_back(HostEvent{paused_ ? HostEvent::Kind::Pause : HostEvent::Kind::Resume});
  if (audioDevice_ != 0) SDL_PauseAudioDevice(audioDevice_, paused_ ? 1 : 0);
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
