// spindropper-bench: the game (or the test card) through the SDL host and its settings, inside
// the measuring host of bench_host.h. Used by bench/measure-*.sh.
//
//   spindropper-bench [--testcard] [--seconds S]     markers for the floor's harness, S s of frames
//   spindropper-bench --latency N [--shots M]        N key presses during play, then M shots;
//                                                    prints one line a measurement
//
// Ends with 0 when the run was ended by the benchmark (the harness takes any other code for a
// failed run), otherwise with the program's own exit code.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "game/program.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/services/program.h"
#include "tools/testcard/testcard_program.h"

namespace {

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
  return values[at];
}

void Report(const char* what, const std::vector<double>& values) {
  for (double value : values) std::fprintf(stderr, "%s %.3f\n", what, value);
  std::fprintf(stderr, "%s_count=%zu %s_median=%.2f %s_p99=%.2f %s_max=%.2f\n", what, values.size(),
               what, Percentile(values, 0.5), what, Percentile(values, 0.99), what,
               values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()));
}

}  // namespace

int main(int argc, char** argv) {
  BenchHost::Options options;
  bool testcard = false;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--testcard") == 0) {
      testcard = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue) {
      options.runSeconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--latency") == 0 && hasValue) {
      options.latencyPresses = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--shots") == 0 && hasValue) {
      options.latencyShots = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--testcard] [--seconds S] | --latency N [--shots M]\n",
                   argv[0]);
      return 2;
    }
  }
  SdlHost sdl(SdlHostSettings::FromEnvironment());
  BenchHost host(sdl, options);
  const int code = RunProgram(host, testcard ? TestcardProgram : SpindropperMain);
  std::fprintf(stderr, "path=%s timing=%s frames_shown=%llu\n", PresentPathName(sdl.Path()),
               PresentTimingName(sdl.Timing()), (unsigned long long)sdl.FramesShown());
  if (options.latencyPresses > 0) {
    Report("key_ms", host.KeyLatenciesMs());
    Report("sample_ms", host.SampleLatenciesMs());
  }
  return host.EndedTheRun() ? 0 : code;
}
