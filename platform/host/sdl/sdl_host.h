#pragma once
// The real machine's world through SDL2: a window showing display memory through the DAC, the
// keyboard as BIOS keystrokes, the wall clock, and audio output for the sound card and speaker.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/keyboard/pc_keyboard.h"
#include "platform/host/keyboard/player_input.h"
#include "platform/host/picture/changed_pixels.h"
#include "platform/host/picture/frame_pacing.h"
#include "platform/host/picture/picture_scaler.h"
#include "platform/host/picture/present_path.h"
#include "platform/host/sdl/audio_mixer.h"
#include "platform/host/sdl/sdl_gamepad.h"
#include "platform/host/sdl/sdl_host_settings.h"

// Whether SDL's video driver shows nothing a player could see: its "offscreen" and "dummy"
// drivers, unless SDL_VIDEODRIVER (`wanted`, null when unset) names them.
bool SdlDriverShowsNothing(const char* driver, const char* wanted);

// The line that tells the player no display could be opened, why (from the variables the video
// drivers look at, and SDL's error when it gave one) and what to do. The game's own message, that
// the video is not VGA, says nothing a player of today can act on.
std::string NoDisplayLine(const char* display, const char* waylandDisplay, const char* videoDriver,
                          const std::string& sdlError);

// Puts a key's press, the text it types (when `text` is not null) and its release into SDL's event
// queue, as the window system sends them: for the benchmarks that play the real host.
void PushSdlKey(SDL_Scancode scancode, SDL_Keycode key, const char* text);

class Painter;

class SdlHost final : public Host {
 public:
  explicit SdlHost(SdlHostSettings settings);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  int64_t NowNs() override;
  void WaitUntil(int64_t deadlineNs) override;
  void WaitForInput(int64_t deadlineNs) override;
  void PumpEvents() override;
  bool NextEvent(HostEvent& event) override;
  TimeOfDay LocalTime() override;
  void WriteConsole(std::string_view utf8) override;
  bool CanOpenDisplay() override { return videoReady_; }
  // Without a display: the line for standard error that says so (NoDisplayLine); else empty.
  const std::string& NoDisplayText() const { return noDisplayLine_; }
  void OpenDisplay() override;
  void CloseDisplay() override;
  void PresentFrame(const DisplayFrame& frame) override;
  bool HasAudio() override { return audioDevice_ != 0; }
  void StartSample(std::vector<uint8_t> samples, uint32_t rateHz) override;
  void SetSpeakerTone(double frequencyHz) override;

  // The player's volume and mute as they are now (the hotkeys change them).
  SoundLevel PlayersSoundLevel() const { return level_; }
  // Told of every screenshot F12 writes: the retrace of the frame and the two files.
  struct Screenshot {
    uint64_t retrace = 0;
    std::filesystem::path frame;    // 320x200, the frame as the game made it
    std::filesystem::path picture;  // 1280x960, as the window shows it
  };
  std::function<void(const Screenshot&)> onScreenshot;

  // How the open window shows its frames: the way they reach it and when.
  PresentPath Path() const { return path_; }
  PresentTiming Timing() const { return timing_; }
  // Frames that reached the window (an unchanged frame does not), and a call after each, with
  // the retrace the frame was finished at: for the benchmarks.
  uint64_t FramesShown() const { return framesShown_; }
  std::function<void(uint64_t retrace)> onFrameShown;
  // The mixer of the open audio device, or nullptr.
  const AudioMixer* Mixer() const { return mixer_.get(); }

 private:
  void OpenAudio();
  void HandleEvent(const SDL_Event& event);
  void PushKeystroke(const Keystroke& keystroke);  // for the game's keyboard buffer
  void TakeQueuedEvents();
  void ToggleFullscreen();
  void SetWindowIcon();
  void FocusChanged(bool focused);
  // The player's side of the events (sdl_player.cpp): the host's own keys, remapped keys,
  // gamepads and the sound level.
  bool TakeHostKey(const SDL_KeyboardEvent& key);
  bool TakeRemappedKey(const SDL_KeyboardEvent& key);
  void HandleGamepadEvent(const SDL_Event& event);
  void ApplySoundLevel();
  void SayOnStandardError(const std::string& line);
  void TakeScreenshot();
  // The ends that come from outside the window (sdl_ends.cpp): the signals that would end the
  // process (SIGHUP, SIGQUIT, SIGUSR1 and the like) and a lost connection to the X server, each
  // taken as the window's close button; SIGPIPE and SIGXFSZ ignored.
  void StartWatchingEnds();
  void StopWatchingEnds();
  void WatchDisplayConnection();  // with a window open
  void TakeOutsideEnds();         // gives the machine a close once one has come
  static bool DisplayConnectionLost();
  void ChooseTiming();
  void ShowKeptFrame();
  void SleepPresenting(int64_t deadlineNs, bool forInput);

  static void AudioCallback(void* mixer, Uint8* stream, int lengthBytes);

  SdlHostSettings settings_;
  RendererSetting renderer_ = RendererSetting::Auto;
  PresentationSetting presentation_ = PresentationSetting::Auto;
  ScalingMode scaling_ = ScalingMode::Sharp;
  bool videoReady_ = false;
  std::string noDisplayLine_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Painter> painter_;
  PresentPath path_ = PresentPath::Software;
  PresentTiming timing_ = PresentTiming::AsFinished;
  SyncClock syncs_;
  FrameChooser frames_;

  // The last frame handed over, exactly as the game made it: an equal one is not shown again, and
  // a screenshot takes it.
  std::vector<uint8_t> keptPixels_;
  std::array<uint8_t, 768> keptPalette_{};
  ChangedPixels changed_;  // game pixels changed since the last frame shown
  uint64_t keptRetrace_ = 0;
  bool kept_ = false;
  bool paletteChanged_ = true;
  bool layOutAgain_ = true;  // the window changed size or mode: lay out from its real size
  bool drawAgain_ = true;    // the window was exposed: show the kept frame even if unchanged
  uint64_t framesShown_ = 0;

  SDL_AudioDeviceID audioDevice_ = 0;
  std::unique_ptr<AudioMixer> mixer_;

  bool paused_ = false;  // for the lost focus: the machine was told Pause, the audio is paused
  bool focused_ = true;
  SoundLevel level_;
  KeyRemap remap_;
  GamepadInput gamepads_;
  bool gamepadsReady_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  std::deque<HostEvent> events_;
  KeyboardTranslator keyboard_;
  bool outsideEndTaken_ = false;
};
