/*
 * Plays a script by running the game on a WatchHost wrapped round the real host, returning when
 * the game ends.
 */
#include "app/world/watched_replay.h"

#include "game/program.h"
#include "platform/services/program.h"
#include "replay/watch_host.h"

int PlayWatched(Host& host, const Script& script, const std::filesystem::path& folder,
                HostFileSystem* disk, const WatchCallbacks& callbacks) {
  WatchHost watch(host, script);
  watch.onHash = callbacks.onHash;
  // Wrapped only when set, since calling an empty std::function throws.
  if (callbacks.onSpeedOrPause) {
    watch.onSpeedOrPause = [&] { callbacks.onSpeedOrPause(watch.Paused(), watch.Speed()); };
  }
  ProgramOptions options;
  options.runFolder = folder;
  options.fileSystem = disk;
  return RunProgram(watch, SpindropperMain, options);
}
