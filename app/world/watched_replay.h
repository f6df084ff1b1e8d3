#pragma once
// A replay played to be watched, on a real host (the desktop's window, the page's canvas): the
// game runs in a folder of its own that holds the player's data file and the files the replay
// started with, on a disk in memory (the desktop's MemoryFileSystem, the page's memory file
// system), so a watched game never touches the player's own high-score table; its keys are the
// replay's (replay/watch_host.h: the watcher's own keys pause it and change its speed).

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/host/host.h"
#include "platform/services/host_files.h"
#include "replay/replay_format.h"

struct WatchCallbacks {
  // The frames of the replay's `hash` lines as they are shown.
  std::function<void(uint64_t retrace, uint64_t hash)> onHash;
  // The watcher paused (`paused`), went on, or changed the speed (1 to 16).
  std::function<void(bool paused, int speed)> onSpeedOrPause;
};

// Plays the script on the host in `folder` of `disk` (the host's own file system when null),
// which the caller has filled with the data file (checked against the replay's hash) and the
// script's files; the game's exit code.
int PlayWatched(Host& host, const Script& script, const std::filesystem::path& folder,
                HostFileSystem* disk, const WatchCallbacks& callbacks);
