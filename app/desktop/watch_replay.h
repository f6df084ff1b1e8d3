#pragma once
// `spindropper --watch FILE|URL`: a replay played in the window, with sound, at the game's speed
// (replay/watch_host.h has the watcher's keys). The game plays on a disk in memory holding the
// player's data file and the files the replay started with, so a watched game never touches the
// player's own high-score table. The frames of the replay's `hash` lines are printed as the
// headless runner prints them ("frame R HASH"), so that what the window showed can be checked.

#include <string>

#include "app/desktop/desktop_settings.h"
#include "platform/services/program.h"

// The exit code when the replay cannot be watched at all: it cannot be read or fetched, is not a
// replay, or was made with another data file. Else the game's own exit code.
inline constexpr int kCannotWatchExitCode = 2;

int WatchReplay(const std::string& source, const DesktopSettings& settings,
                const ProgramOptions& places);
