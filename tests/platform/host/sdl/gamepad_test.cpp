// A gamepad in the real SDL host: the whole game in a window under Xvfb, played with SDL's virtual
// joystick, plugged in once the window shows, unplugged and plugged in again. Its buttons and stick
// give the game its keystrokes (told by the machine's recorder), and the frames show the cannon
// moving and a shot on its way up. The virtual joystick lives in this process, so the game runs
// here too, on the SDL host, with a host around it that works the gamepad frame by frame.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/core/machine.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/services/program.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

// The play loop's panel: colour 18 across row 193.
bool InPlay(const DisplayFrame& frame) {
  for (int x = 0; x < 320; ++x) {
    if (frame.pixels[std::size_t(193 * 320 + x)] != 18) return false;
  }
  return true;
}

// Whether two frames differ within rows `top` to `bottom`.
bool RowsDiffer(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int top, int bottom) {
  for (std::size_t at = std::size_t(top) * 320; at < std::size_t(bottom + 1) * 320; ++at) {
    if (a[at] != b[at]) return true;
  }
  return false;
}

class KeystrokeList final : public MachineRecorder {
 public:
  void TimeOfDayGiven(const TimeOfDay&) override {}
  void EventGiven(int64_t, const HostEvent& event) override {
    if (event.kind == HostEvent::Kind::Keystroke)
      given.push_back({event.character, event.scanCode});
  }
  std::vector<Keystroke> given;
};

// The SDL host with a player at a gamepad: each frame shown, the next step of the plan.
class GamepadPlayer final : public Host {
 public:
  explicit GamepadPlayer(SdlHost& sdl) : sdl_(sdl) {}
  ~GamepadPlayer() override { Unplug(); }

  int64_t NowNs() override { return sdl_.NowNs(); }
  void WaitUntil(int64_t deadlineNs) override { sdl_.WaitUntil(deadlineNs); }
  void WaitForInput(int64_t deadlineNs) override { sdl_.WaitForInput(deadlineNs); }
  void PumpEvents() override { sdl_.PumpEvents(); }
  bool NextEvent(HostEvent& event) override {
    if (done_ && !closeSent_) {
      closeSent_ = true;
      event = HostEvent{HostEvent::Kind::Close};
      return true;
    }
    return sdl_.NextEvent(event);
  }
  TimeOfDay LocalTime() override { return sdl_.LocalTime(); }
  void WriteConsole(std::string_view utf8) override { sdl_.WriteConsole(utf8); }
  bool CanOpenDisplay() override { return sdl_.CanOpenDisplay(); }
  void OpenDisplay() override { sdl_.OpenDisplay(); }
  void CloseDisplay() override { sdl_.CloseDisplay(); }
  bool HasAudio() override { return sdl_.HasAudio(); }
  void StartSample(std::vector<uint8_t> samples, uint32_t rateHz) override {
    sdl_.StartSample(std::move(samples), rateHz);
  }
  void SetSpeakerTone(double frequencyHz) override { sdl_.SetSpeakerTone(frequencyHz); }
  void PresentFrame(const DisplayFrame& frame) override {
    sdl_.PresentFrame(frame);
    Play(frame);
  }

  bool pluggedTwice = false;
  std::vector<uint8_t> beforeMoving, afterMoving, beforeFiring, afterFiring;
  std::string failure;

 private:
  void Plug() {
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MISC1;
    pad.button_mask = (1u << SDL_CONTROLLER_BUTTON_MISC1) - 1;
    pad.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    pad.name = "Spindropper test pad";
    const int index = SDL_JoystickAttachVirtualEx(&pad);
    joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick_) failure = std::string("no virtual joystick: ") + SDL_GetError();
  }
  void Unplug() {
    if (!joystick_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    }
  }
  void Button(SDL_GameControllerButton button, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
  }
  void Axis(SDL_GameControllerAxis axis, int16_t value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, axis, value);
  }
  // A button held for four frames, then let go for four.
  void Tap(SDL_GameControllerButton button) {
    const int phase = framesInStep_ % 8;
    if (phase == 0) Button(button, true);
    if (phase == 4) Button(button, false);
  }
  void Next() {
    ++step_;
    framesInStep_ = 0;
  }

  void Play(const DisplayFrame& frame) {
    ++framesInStep_;
    if (++frames_ > 70 * 120) done_ = true;  // two minutes of frames: give up
    if (done_) return;
    const std::vector<uint8_t> pixels(frame.pixels.begin(), frame.pixels.end());
    switch (step_) {
      case 0:  // the window shows: the gamepad is plugged in
        Plug();
        Next();
        break;
      case 1:  // a second later, unplugged and plugged in again
        if (framesInStep_ == 70) {
          Unplug();
          Plug();
          pluggedTwice = joystick_ != nullptr;
          Next();
        }
        break;
      case 2:  // Start, until the game plays
        if (InPlay(frame) && framesInStep_ > 8) {
          Button(SDL_CONTROLLER_BUTTON_START, false);
          Next();
        } else {
          Tap(SDL_CONTROLLER_BUTTON_START);
        }
        break;
      case 3:  // the d-pad to the right for a second
        if (framesInStep_ == 1) {
          beforeMoving = pixels;
          Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
        } else if (framesInStep_ == 4) {
          Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
        } else if (framesInStep_ == 40) {
          afterMoving = pixels;
          Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // the stick up: the cannon stops
          Next();
        }
        break;
      case 4:  // A fires; the shot flies up
        if (framesInStep_ == 1) {
          Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
          beforeFiring = pixels;
          Button(SDL_CONTROLLER_BUTTON_A, true);
        } else if (framesInStep_ == 4) {
          Button(SDL_CONTROLLER_BUTTON_A, false);
        } else if (framesInStep_ == 40) {
          afterFiring = pixels;
          Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);  // the stick left
          Next();
        }
        break;
      case 5:  // Back asks to quit, Y declines
        if (framesInStep_ == 1) Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
        if (framesInStep_ == 4) Button(SDL_CONTROLLER_BUTTON_BACK, true);
        if (framesInStep_ == 8) Button(SDL_CONTROLLER_BUTTON_BACK, false);
        if (framesInStep_ == 70) Button(SDL_CONTROLLER_BUTTON_Y, true);
        if (framesInStep_ == 74) Button(SDL_CONTROLLER_BUTTON_Y, false);
        if (framesInStep_ == 80) done_ = true;
        break;
      default: break;
    }
  }

  SdlHost& sdl_;
  SDL_Joystick* joystick_ = nullptr;
  int step_ = 0;
  int framesInStep_ = 0;
  int frames_ = 0;
  bool done_ = false;
  bool closeSent_ = false;
};

class GamepadWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCommand("Xvfb")) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(xvfb_.Ready()) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  XvfbServer xvfb_{"1024x768"};
};

TEST_F(GamepadWindow, TheGamepadStartsTheGameMovesTheCannonFiresAndAnswersTheQuit) {
  TempFolder run;
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, run / "SPINDRP.DAT");
  SdlHostSettings settings;
  settings.soundOff = true;
  SdlHost sdl(settings);
  ASSERT_TRUE(sdl.CanOpenDisplay());
  GamepadPlayer player(sdl);
  KeystrokeList keystrokes;
  ProgramOptions options;
  options.runFolder = run.Path();
  options.recorder = &keystrokes;
  EXPECT_EQ(RunProgram(player, SpindropperMain, options), 255) << "closed at the end";
  ASSERT_EQ(player.failure, "");
  EXPECT_TRUE(player.pluggedTwice);

  // Start is Enter, the d-pad's right is Right, the stick up is Up, A is Space, the stick left is
  // Left, Back is Esc and Y is N, in that order, and nothing else came.
  std::vector<Keystroke> expected;
  for (const Keystroke& keystroke : keystrokes.given) {
    if (keystroke == kEnterKeystroke) continue;  // Start, as often as the screens took
    expected.push_back(keystroke);
  }
  EXPECT_EQ(expected,
            (std::vector<Keystroke>{{0, 77}, {0, 72}, {32, 57}, {0, 75}, {27, 1}, {'N', 49}}));
  EXPECT_EQ(keystrokes.given.front(), kEnterKeystroke);

  // The cannon's rows changed as it moved; a shot crossed the rows above it.
  ASSERT_EQ(player.afterFiring.size(), 64000u) << "the game never played";
  EXPECT_TRUE(RowsDiffer(player.beforeMoving, player.afterMoving, 175, 192));
  EXPECT_TRUE(RowsDiffer(player.beforeFiring, player.afterFiring, 90, 156));
}

}  // namespace
