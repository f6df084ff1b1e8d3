#pragma once
// The recorded runs of the world table's benchmarks: one player (tests/server/played_run.h) from
// one seed, sweeping and firing through games played to their end, a name typed for each place
// won, the window closed after that many minutes of the game's time.

#include <cstdint>

#include "tests/server/played_run.h"

inline PlayPlan BenchmarkRunOfMinutes(int minutes) {
  PlayPlan plan;
  plan.seed = 3'141'592;
  plan.ticket = "benchmark";
  plan.games = 1000;
  plan.topLevelAfterFrames = 0;
  plan.closeAtNs = int64_t(minutes) * 60 * 1'000'000'000;
  plan.names = {"BENCH"};
  return plan;
}
