#pragma once
// A run of the game played on the virtual host as a player plays it (steps that wait on the
// screens), recorded and watched as the desktop program records and watches a run for the world
// table: the replays it makes after each new entry, and what the run left.

#include <cstdint>
#include <string>
#include <vector>

#include "replay/player.h"

struct SentReplay {
  std::string replay;
  int64_t endsByNs = 0;  // the machine time by which it is over
};

struct WatchedRun {
  RunResult result;
  std::string recorded;          // the whole run's replay
  std::vector<SentReplay> sent;  // one after each save of a table with a new entry
  std::vector<uint8_t> record;   // SPINDR.REC as the run left it
};

// Plays the steps in a fresh run folder that starts with `table` (none when empty), from `seed`,
// under `ticket` (the first line's; none when empty).
WatchedRun PlayWatched(std::vector<ScreenStep> steps, const std::vector<uint8_t>& table = {},
                       uint32_t seed = 0, const std::string& ticket = {});

// The names of a record file's ten places, as the game shows them.
std::vector<std::string> NamesIn(const std::vector<uint8_t>& record);

// Through the ready screen into a game that is lost at level 20, which it jumps to after that
// many frames: a game lost later lasts longer, and ranks above one lost sooner.
void AddLostGame(std::vector<ScreenStep>& steps, const std::string& tag, int framesBeforeG);
