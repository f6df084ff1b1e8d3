#pragma once
// Runs of the whole game played by a player who watches the screen, recorded by the game's own
// recorder: the real replays the world table's tests and benchmarks send. The player presses
// Enter through the title, the ready screen and the tables, sweeps the cannon from stop to stop
// firing all the way, and types a name whenever a game wins a place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PlayPlan {
  uint32_t seed = 0;
  std::string ticket;  // written into the replay's first line
  int games = 1;
  // The names typed, one for each game that wins a place, the last one again when they run out.
  std::vector<std::string> names = {"ANA"};
  // "G" this many frames into each game, which soon ends it at level 20; 0: never.
  int topLevelAfterFrames = 70;
  // The window is closed at this moment of the run (the game's time), whatever it shows; 0:
  // once the ready screen follows the last game's table.
  int64_t closeAtNs = 0;
  // The record file the run starts with; none: no file.
  std::optional<std::vector<uint8_t>> startTable;
};

struct PlayedRun {
  std::string replay;  // as the recorder wrote it
  int exitCode = 0;
  int gamesStarted = 0;
  int namesTyped = 0;
  std::vector<uint8_t> tableAfter;  // SPINDR.REC at the end
};

// Plays and records with the built data file.
PlayedRun PlayAndRecord(const PlayPlan& plan);
