// A whole game under the virtual host, as the golden run lose_and_enter_name plays it: the
// title, the ready screen, a game lost at level 20, the game over, the default table made, a
// name typed, the table read back, a second ready screen and the quit. About a minute of play
// time; the CPU it costs is what a test or a replay of the game costs.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/program.h"
#include "replay/player.h"

namespace {

namespace fs = std::filesystem;

void BM_HeadlessGame(benchmark::State& state) {
  const fs::path dataFile = SPINDROPPER_DATA_FILE;
  std::ifstream scriptFile(SPINDROPPER_GAME_SCRIPT, std::ios::binary);
  const std::string scriptText{std::istreambuf_iterator<char>(scriptFile),
                               std::istreambuf_iterator<char>()};
  const ScriptParse parse = ParseScript(scriptText);
  if (!fs::exists(dataFile) || !parse.Ok() || parse.script.keys.empty()) {
    state.SkipWithError("the data file or the script is missing");
    return;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("spindropper-bench-game-" + std::to_string(::getpid()));
  RunSettings settings;
  settings.entry = SpindropperMain;
  settings.runFolder = folder;
  settings.outputFolder = folder;
  uint64_t frames = 0;
  for (auto _ : state) {
    // Each game starts in a folder without a record file, as the golden run does.
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(dataFile, folder / "SPINDRP.DAT");
    state.ResumeTiming();
    const RunResult result = RunScript(parse.script, settings);
    if (result.exitCode != 1) state.SkipWithError("the game did not end by the quit");
    frames = result.framesPresented;
  }
  fs::remove_all(folder);
  state.counters["frames"] = double(frames);              // frames shown, one a retrace
  state.counters["program_s"] = double(frames) / 70.086;  // program time, 70.086 frames a second
}
BENCHMARK(BM_HeadlessGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
