// The SDL host on the player's side: the host's own keys (fullscreen, screenshot, volume, mute),
// keys remapped by the settings, gamepads plugged in and out, and the sound level. None of the
// host's keys reaches the game's keyboard buffer.

#include <ctime>
#include <string>

#include "platform/host/picture/png_image.h"
#include "platform/host/picture/screenshot_files.h"
#include "platform/host/picture/shown_picture.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/host/sdl/sdl_keys.h"
#include "platform/host/utf8_path.h"

namespace {

constexpr int kPictureWidth = 1280;
constexpr int kPictureHeight = 960;

}  // namespace

void SdlHost::SayOnStandardError(const std::string& line) {
  WriteErrorLine("Spindropper: " + line);
}

// True when the key is the host's: it acts on it, and the game never sees it, nor its text.
bool SdlHost::TakeHostKey(const SDL_KeyboardEvent& key) {
  const Hotkey hotkey = HotkeyFor(HidKeyOf(key.keysym.scancode), ModifiersOf(key.keysym.mod));
  if (hotkey == Hotkey::kNone) return false;
  keyboard_.KeyTaken();
  // A held key repeats the volume's steps, and nothing else.
  const bool repeated = key.repeat != 0;
  switch (hotkey) {
    case Hotkey::kNone: break;
    case Hotkey::kFullscreen:
      if (!repeated) ToggleFullscreen();
      break;
    case Hotkey::kScreenshot:
      if (!repeated) TakeScreenshot();
      break;
    case Hotkey::kVolumeDown:
    case Hotkey::kVolumeUp:
      level_.volumePercent = StepVolume(level_.volumePercent, hotkey == Hotkey::kVolumeUp ? 1 : -1);
      ApplySoundLevel();
      SayOnStandardError("volume " + std::to_string(level_.volumePercent) + "%" +
                         (level_.muted ? " (the sound is off: F8 turns it on)" : ""));
      break;
    case Hotkey::kMute:
      if (repeated) break;
      level_.muted = !level_.muted;
      ApplySoundLevel();
      SayOnStandardError(level_.muted
                             ? "sound off"
                             : "sound on, volume " + std::to_string(level_.volumePercent) + "%");
      break;
  }
  return true;
}

// A key the settings give another keystroke, pressed without Ctrl or Alt.
bool SdlHost::TakeRemappedKey(const SDL_KeyboardEvent& key) {
  const KeyModifiers modifiers = ModifiersOf(key.keysym.mod);
  if (modifiers.ctrl || modifiers.alt) return false;
  const std::optional<Keystroke> keystroke = remap_.For(HidKeyOf(key.keysym.scancode));
  if (!keystroke) return false;
  keyboard_.KeyTaken();
  PushKeystroke(*keystroke);
  return true;
}

// Gamepads come and go while the game runs: each one plugged in is opened, and its buttons and
// left stick give keystrokes as the mapping says.
void SdlHost::HandleGamepadEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (!controllers_.emplace(id, controller).second) SDL_GameControllerClose(controller);
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (const auto found = controllers_.find(event.cdevice.which); found != controllers_.end()) {
        SDL_GameControllerClose(found->second);
        controllers_.erase(found);
        gamepads_.Removed(event.cdevice.which);
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      for (const Keystroke& keystroke : gamepads_.ButtonDown(
               event.cbutton.which, SDL_GameControllerButton(event.cbutton.button))) {
        PushKeystroke(keystroke);
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      for (const Keystroke& keystroke : gamepads_.AxisMotion(
               event.caxis.which, SDL_GameControllerAxis(event.caxis.axis), event.caxis.value)) {
        PushKeystroke(keystroke);
      }
      break;
    default: break;
  }
}

// The player's level, silent too while the window has no focus when the settings say so.
void SdlHost::ApplySoundLevel() {
  if (!mixer_) return;
  SoundLevel heard = level_;
  if (!focused_ && settings_.muteWhenInactive) heard.muted = true;
  mixer_->SetLevel(heard);
}

// The last frame shown, exactly as the game made it: its palette indices and 6-bit colours, the
// very pixels the headless runner writes for that retrace.
void SdlHost::TakeScreenshot() {
  if (!kept_) {
    SayOnStandardError("no screenshot: the game shows no picture yet");
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string error;
  const std::optional<ScreenshotFiles> files =
      ReserveScreenshotFiles(PathFromUtf8(settings_.screenshotFolder), local, &error);
  if (!files) {
    SayOnStandardError("no screenshot: " + error);
    return;
  }
  if (!WritePng(files->frame, PalettedImage{320, 200, keptPixels_, keptPalette_}, 1, &error)) {
    SayOnStandardError("no screenshot: " + error);
    return;
  }
  // The 4:3 picture as a 1280x960 window shows it, scaled sharp.
  const std::vector<uint8_t> picture =
      ShownPicture(keptPixels_, keptPalette_, ScalingMode::Sharp, kPictureWidth, kPictureHeight);
  if (!WriteRgbPng(files->picture, RgbImage{kPictureWidth, kPictureHeight, picture}, &error)) {
    SayOnStandardError("no 1280x960 picture: " + error);
    std::error_code ignored;
    std::filesystem::remove(files->picture, ignored);
  }
  SayOnStandardError("screenshot " + Utf8Path(files->frame) + " and its " +
                     Utf8Path(files->picture.filename()));
  if (onScreenshot) onScreenshot(Screenshot{keptRetrace_, files->frame, files->picture});
}
