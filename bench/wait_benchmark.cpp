// How much of a core a wait costs under the real host: the machine's loop sleeps in the host until
// the next tick, retrace or key instead of spinning. Each run waits one second with WaitMs, in
// text mode, and with the window open (presenting every retrace at 70 Hz). The counter
// core_percent is the process's CPU time during the wait (all threads, audio included) over its
// wall time; the host's start and end are left out.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "graphics/display.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/services/program.h"

namespace {

struct WaitCost {
  double cpuSeconds = 0;
  double wallSeconds = 0;
};

WaitCost measured;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void MeasuredSecond() {
  const double cpuBefore = ProcessCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  WaitMs(1000);
  measured.wallSeconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  measured.cpuSeconds += ProcessCpuSeconds() - cpuBefore;
}

void WaitOneSecond() { MeasuredSecond(); }

void WaitOneSecondInTheWindow() {
  SetGraphicsMode();  // ends the program with 255 where no window can open
  MeasuredSecond();
  SetTextMode();
}

void MeasureWait(benchmark::State& state, ProgramEntry entry) {
  measured = WaitCost{};
  for (auto _ : state) {
    SdlHost host(SdlHostSettings::FromEnvironment());
    if (RunProgram(host, entry) != 0) {
      state.SkipWithError("the program did not run: no display? (run under Xvfb or a desktop)");
      return;
    }
  }
  state.counters["core_percent"] = 100.0 * measured.cpuSeconds / measured.wallSeconds;
}

void BM_WaitOneSecond(benchmark::State& state) { MeasureWait(state, WaitOneSecond); }
void BM_WaitOneSecondWithWindow(benchmark::State& state) {
  MeasureWait(state, WaitOneSecondInTheWindow);
}

BENCHMARK(BM_WaitOneSecond)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaitOneSecondWithWindow)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
