#pragma once
// Where the desktop program keeps the game's files: the facts the file places' rule looks at,
// gathered from the settings, the environment and where the program itself lies. What the system
// itself tells is in xdg_places.cpp (Linux and the other POSIX desktops) and windows_places.cpp.

#include <filesystem>
#include <string>

#include "app/desktop/desktop_settings.h"
#include "platform/services/program.h"

// The data file's place in an install, relative to the program's own folder ("../share/..."),
// as the build's install layout puts it. (POSIX: Windows keeps it beside the program.)
std::filesystem::path InstalledDataFolderOf(const std::filesystem::path& programFolder);

// The facts for a program at `program` started in `startFolder`.
PlaceFacts DesktopPlaceFacts(const DesktopSettings& settings, const Environment& environment,
                             const std::filesystem::path& program,
                             const std::filesystem::path& startFolder);

// The file of this process's program, as the system knows it.
std::filesystem::path ProgramFile(const char* argument0);

// "SPINDRP.DAT is read from DIR/SPINDRP.DAT" and "SPINDR.REC is kept in DIR/SPINDR.REC", a line
// each after the indent: for --help and the player.
std::string PlacesText(const ProgramOptions& options, const std::string& indent = "");

// The player's pictures folder: $XDG_PICTURES_DIR, else the one named in the XDG user folders'
// file ($XDG_CONFIG_HOME/user-dirs.dirs, by default ~/.config/user-dirs.dirs), else ~/Pictures;
// empty when there is no home either. On Windows, the player's Pictures folder.
std::filesystem::path PicturesFolder(const Environment& environment);

// Where F12 writes screenshots: the game's own folder when it runs from there (the data file is
// read from the run folder), else Spindropper in the player's pictures folder.
std::filesystem::path ScreenshotFolder(const ProgramOptions& options,
                                       const Environment& environment);
