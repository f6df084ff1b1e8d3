/*
 * Ties each thing a player may set to one field of an SdlHostSettings: a name, an environment
 * variable, a help text and, where it applies, a range, a list of choices or a check. SettingsOf
 * builds the entries around the struct it is given, so setting an entry writes into that struct,
 * which has to outlive the list. FromEnvironment runs the same list over a struct of defaults. The
 * maps and choices stay text here; SdlHost's constructor parses them.
 */
#include "platform/host/sdl/sdl_host_settings.h"

#include <cstdlib>

#include "platform/host/keyboard/player_input.h"
#include "platform/host/picture/frame_pacing.h"
#include "platform/host/picture/picture_scaler.h"
#include "platform/host/picture/present_path.h"

namespace {

// A setting's check from the error a parse gives: nothing when it is empty, else the error.
std::optional<std::string> ErrorIfAny(std::string error) {
  // A parse reports success as an empty text, a check as no value at all; an optional holding an
  // empty text would still hold a value.
  if (error.empty()) return std::nullopt;
  return error;
}

}  // namespace

// The two maps are made first and apart, because each needs a check and joinsRepeats set on it.
// The list at the end takes copies, so a change made to them after that would not reach it. The
// icon's fields have no entry: the program fills those itself.
std::vector<Setting> SettingsOf(SdlHostSettings& settings) {
  Setting keys = TextSetting(
      "keys", "SPINDROPPER_KEYS", "MAP",
      "Give the game other keystrokes for some keys, as KEY=KEYSTROKE pairs: \"A=Left D=Right "
      "W=Up S=Down\". Keys are named A to Z, 0 to 9, F1 to F7, Enter, Esc, Space, Tab, Up, Down, "
      "Left, Right, Home, End, PgUp, PgDn, Ins, Del, KP0 to KP9 and the like; a keystroke is such "
      "a name, one character or a code/scan pair (0/72). A remapped letter no longer types "
      "itself in the name entry. Given more than once, the pairs are joined.",
      settings.keys);
  // The text is parsed here for its error alone and the remap is thrown away; the field keeps the
  // text, and the host parses it again when it is made.
  keys.check = [](const std::string& text) { return ErrorIfAny(ParseKeyRemap(text).error); };
  // A second map adds its pairs to the first: with A=Left and later D=Right, both keys are
  // remapped.
  keys.joinsRepeats = true;
  Setting gamepad = TextSetting(
      "gamepad", "SPINDROPPER_GAMEPAD", "MAP",
      "Change what the gamepad's controls give, as CONTROL=KEYSTROKE pairs (or CONTROL=none): "
      "\"B=none LeftShoulder=G\". The controls are A, B, X, Y, Back, Start, LeftShoulder, "
      "RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight, StickUp, StickDown, StickLeft and "
      "StickRight; by default the d-pad and the left stick are the arrow keys, A and B fire, "
      "Start is Enter, Back is Esc, X is S and Y is N. Given more than once, the pairs are "
      "joined.",
      settings.gamepad);
  gamepad.check = [](const std::string& text) {
    return ErrorIfAny(ParseGamepadMapping(text).error);
  };
  gamepad.joinsRepeats = true;
  // The scale's limits of 1 and 16 ask for windows from 320x240 to 5120x3840, before the desktop's
  // size cuts them down.
  return {
      FlagSetting(
          "fullscreen", "SPINDROPPER_FULLSCREEN",
          "Open the window fullscreen, letterboxed at 4:3; Alt+Enter toggles it either way.",
          settings.fullscreen),
      NumberSetting("window-scale", "SPINDROPPER_SCALE", "N", 1, 16,
                    "Open the window at 320x240 times N (3 gives 960x720), or the largest of "
                    "these that fits the desktop.",
                    settings.windowScale),
      FlagSetting("nosound", "SPINDROPPER_NOSOUND",
                  "Open no audio device: the game finds no sound card and plays silent.",
                  settings.soundOff),
      FlagSetting("pause-on-focus-loss", "SPINDROPPER_PAUSE_ON_FOCUS_LOSS",
                  "While the window has no focus the game stands still: its clock, the spiders and "
                  "the sound stop, and go on where they stopped when the focus comes back. Off by "
                  "default, so the game plays on as the original did.",
                  settings.pauseOnFocusLoss),
      NumberSetting("volume", "SPINDROPPER_VOLUME", "PERCENT", 0, 100,
                    "The loudness of the game's sounds and speaker, in steps of 10 (a value "
                    "between two steps goes to the nearer); F9 and F10 change it while playing, "
                    "and the game keeps the change here.",
                    settings.volumePercent),
      FlagSetting("mute", "SPINDROPPER_MUTE",
                  "Start with the sound off; F8 turns it on and off while playing, and the game "
                  "keeps the change here.",
                  settings.muted),
      FlagSetting("mute-when-inactive", "SPINDROPPER_MUTE_WHEN_INACTIVE",
                  "Silence the sound while the window has no focus; the game plays on.",
                  settings.muteWhenInactive),
      keys,
      gamepad,
      TextSetting("screenshot-folder", "SPINDROPPER_SCREENSHOT_FOLDER", "DIR",
                  "Write the screenshots of F12 into DIR, made when missing; by default "
                  "$XDG_PICTURES_DIR/Spindropper (~/Pictures/Spindropper), or the game's own "
                  "folder when it runs from there.",
                  settings.screenshotFolder),
      ChoiceSetting("renderer", "SPINDROPPER_RENDERER", ChoiceNames(kRendererSettings),
                    "How frames reach the window: auto takes the GPU's renderer where there is "
                    "one and the host's own painting pass where OpenGL would run on the CPU; "
                    "accelerated and software force either.",
                    settings.renderer),
      ChoiceSetting("present", "SPINDROPPER_PRESENT", ChoiceNames(kPresentationSettings),
                    "When frames reach the window: vsync shows the newest finished frame at each "
                    "of the monitor's syncs, immediate each frame as it finishes (the game keeps "
                    "its 70 Hz either way); auto takes vsync where the renderer can wait for the "
                    "sync on a monitor not near 70 Hz.",
                    settings.presentation),
      ChoiceSetting("scaling", "SPINDROPPER_SCALING", ChoiceNames(kScalingModes),
                    "How the 320x200 picture fills the window: sharp (4:3, every pixel the same "
                    "size, its edges blended over at most one screen pixel), nearest (4:3, rows "
                    "of two heights) or integer (whole multiples only, black bars around).",
                    settings.scaling),
  };
}

SdlHostSettings SdlHostSettings::FromEnvironment() {
  SdlHostSettings settings;
  // The entries refer to the local struct. The list is gone when the loop ends, before the struct
  // is returned, so no entry outlives what it writes to.
  for (const Setting& setting : SettingsOf(settings)) {
    const char* value = std::getenv(setting.variable.c_str());
    // A variable that is set but empty counts as unset and leaves the default: an empty
    // SPINDROPPER_SCALE keeps 3, while 4 makes windowScale 4, a 1280x960 window.
    if (value && *value) SetSettingFromText(setting, value);
  }
  return settings;
}
