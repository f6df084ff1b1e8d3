#pragma once
// Playing a replay again to see what it made: the whole run on the virtual host, with the data
// file and the files the replay started with on a disk in memory, and every high-score table the
// game saved read back with the game's own reader. Nothing of the run touches the real disk.
//
// This runs inside the verifier's child process (spindropper-verify), one replay per process:
// the game keeps its state in the process, and the replay is a stranger's input.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/high_scores.h"

// An entry that a game of the run put into the player's table.
struct RunEntry {
  int ordinal = 0;  // 1 for the run's first entry, 2 for the next...
  int place = 0;    // the place it took in the player's table, 1 to 10
  HighScoreEntry entry;
  int32_t rankingKey = 0;  // the game's own ranking of its time
  std::string timeText;    // "00:01.23", as the game shows it
  int64_t savedAtNs = 0;   // the game's time of the save, from the start of the run
};

struct VerifyLimits {
  // A run whose last line lies later than this is not played.
  int64_t maxGameNs = int64_t(3) * 3600 * 1'000'000'000;
  // At most this many entries are taken from one run.
  std::size_t maxEntries = 1000;
};

struct VerifyOutcome {
  bool verified = false;
  std::string reason;  // why not, when not
  std::vector<RunEntry> entries;
  int exitCode = 0;  // the game's
};

// Plays the replay with the data file and gives the entries it made, or why it cannot stand: a
// malformed replay, another data file, a run past the limit, or a run that ends in a stop of the
// game (a runtime error, or an end before the game ever read a key) rather than by the player.
VerifyOutcome VerifyReplay(std::string_view replay, std::span<const uint8_t> dataFile,
                           const VerifyLimits& limits);
