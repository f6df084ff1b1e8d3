#pragma once
// The desktop program's settings: the SDL host's and the program's own (the run folder), read
// from the command line, then the environment, then the settings file
// $XDG_CONFIG_HOME/spindropper/spindropper.conf, each source winning over the ones after it.
// The game itself reads none of them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/sdl/sdl_host_settings.h"

struct DesktopSettings {
  SdlHostSettings host;
  std::string runFolder;  // empty: the files' places follow the rule of --help's FILES
  std::string record;     // a replay of the game is written here; empty: none
  // The world table's server; empty: none, and nothing leaves the machine.
  std::string world;
  std::string worldSeed = "fresh";  // fresh or today
};

// Every setting of the program, in the order --help lists them: the host's, then the program's.
std::vector<Setting> SettingsOf(DesktopSettings& settings);

// A setting's help in the words of --help and the manual page: a number's or a choice's ends with
// what it takes and its default ("... A whole number from 1 to 16; default 3.").
std::string HelpWithRange(const Setting& setting);

// The program's environment: a variable's value, nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string&)>;

// The process's own environment.
Environment ProcessEnvironment();

// Where this system keeps the player's settings and files: xdg_places.cpp, windows_places.cpp.

// The player's configuration folder: $XDG_CONFIG_HOME when that is an absolute path, as the XDG
// rules ask, else ~/.config; empty when there is no home either. On Windows, %APPDATA%.
std::filesystem::path ConfigFolder(const Environment& environment);

// spindropper/spindropper.conf in the configuration folder (on Windows, spindropper.conf in
// %APPDATA%\Spindropper); empty when there is none.
std::filesystem::path SettingsFilePath(const Environment& environment);

// --help's words for where the settings file is, a paragraph of lines that each begin with two
// blanks and end with a line feed, before "--print-config writes one."
std::string SettingsFileHelp();

// --help's words for where the game keeps its files, after "The game keeps SPINDRP.DAT ... and
// SPINDR.REC, the high-score table:".
std::string FilesHelp();

struct CommandLine {
  enum class Action {
    kRun,         // start the game with the settings
    kShowText,    // print the text (help, version, settings) on standard output and end with 0
    kStop,        // print the text on standard error and end with exit code 2
    kWorldTable,  // print the world table of the `world` server and end
    kWatch,       // play the replay of `watchSource` in the window and end
  };
  Action action = Action::kRun;
  bool helpAsked = false;  // kShowText for --help: the program adds where its files are
  std::string text;
  DesktopSettings settings;
  std::string watchSource;  // kWatch: a replay's file, its URL, or its id on the world server
};

// The exit code of a command line or setting the program cannot take.
constexpr int kBadSettingExitCode = 2;

// Reads the settings of a command line (without the program's name) and of the environment and
// the settings file it names. A value that is not right, from any of the three, is a kStop whose
// text names the option, the variable or the file's line, and what the setting takes.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            const Environment& environment);

// --version: the program's version and the commit it was built from.
std::string VersionText();

// Keeps the player's volume and mute, as the hotkeys left them, in the settings file: the lines
// of those two settings are replaced, or added, and every other line stays as it was. The file
// and its folder are made when missing; the new file is put in place whole, or not at all.
// Returns what went wrong, or nothing.
std::optional<std::string> KeepSoundLevel(const std::filesystem::path& settingsFile,
                                          int volumePercent, bool muted);

// The line that says a change of the hotkeys was not kept, naming what changed (the volume, the
// mute or both) and why: "Spindropper: the mute was not kept: WHY".
std::string SoundLevelNotKeptLine(int startVolumePercent, bool startMuted, int volumePercent,
                                  bool muted, const std::string& why);
