// The world table's verification: a recorded run played again as the server plays it, in this
// process (the game's own cost) and in the verifier's child process with its limits (what a
// worker pays for one replay). Two runs, recorded by a player who sweeps the cannon and fires
// (tests/server/played_run.h): one minute of the game's time (the title, the ready screen and
// most of a first game) and ten minutes (games played to their end, one after the other, a name
// typed for each place won).
//
//   x_real_time   the run's game time over the wall time of one verification: the target is at
//                 least 1000 (a one-minute run in under 60 ms), per core

#include <benchmark/benchmark.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/world_runs.h"
#include "server/verification.h"
#include "server/verifier_process.h"

namespace {

const std::vector<uint8_t>& DataFile() {
  static const std::vector<uint8_t> data = [] {
    std::ifstream in(SPINDROPPER_DATA_FILE, std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  }();
  return data;
}

const PlayedRun& RunOfMinutes(int minutes) {
  static std::map<int, PlayedRun> runs;
  if (!runs.count(minutes)) {
    runs[minutes] = PlayAndRecord(BenchmarkRunOfMinutes(minutes));
  }
  return runs[minutes];
}

void Report(benchmark::State& state, int minutes, int games) {
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["game_s"] =
      benchmark::Counter(double(minutes) * 60, benchmark::Counter::kAvgThreads);
  state.counters["games"] = benchmark::Counter(games, benchmark::Counter::kAvgThreads);
  // Game seconds verified per wall second, one verification at a time on each thread.
  state.counters["x_real_time"] =
      benchmark::Counter(double(minutes) * 60 * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
}

void BM_VerifyInThisProcess(benchmark::State& state) {
  const int minutes = int(state.range(0));
  const PlayedRun& run = RunOfMinutes(minutes);
  for (auto _ : state) {
    const VerifyOutcome outcome = VerifyReplay(run.replay, DataFile(), VerifyLimits{});
    if (!outcome.verified) state.SkipWithError(outcome.reason.c_str());
    benchmark::DoNotOptimize(outcome.entries.size());
  }
  Report(state, minutes, run.gamesStarted);
}

void BM_VerifyInChildProcess(benchmark::State& state) {
  signal(SIGPIPE, SIG_IGN);
  const int minutes = int(state.range(0));
  const PlayedRun& run = RunOfMinutes(minutes);
  VerifierSettings settings;
  settings.program = SPINDROPPER_VERIFIER;
  settings.dataFile = SPINDROPPER_DATA_FILE;
  int64_t cpuMs = 0;
  for (auto _ : state) {
    const VerifierResult result = RunVerifier(settings, run.replay);
    if (result.kind != VerifierResult::Kind::kVerified) state.SkipWithError(result.reason.c_str());
    cpuMs += result.cpuMs;
  }
  Report(state, minutes, run.gamesStarted);
  state.counters["child_cpu_ms"] =
      benchmark::Counter(double(cpuMs), benchmark::Counter::kAvgIterations);
}

// The runs are recorded before any timing.
void Record(const benchmark::State&) {
  RunOfMinutes(1);
  RunOfMinutes(10);
}

BENCHMARK(BM_VerifyInThisProcess)
    ->Setup(Record)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VerifyInChildProcess)
    ->Setup(Record)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8);

}  // namespace

BENCHMARK_MAIN();
