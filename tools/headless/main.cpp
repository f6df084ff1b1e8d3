// spindropper-headless: the whole game under the virtual host, driven by a replay script.
//
//   spindropper-headless [--data FILE] [--out FOLDER] [--quiet] [--world URL] SCRIPT [RUN_FOLDER]
//
// Prints the game's console output and a "frame N HASH" line for each hash of the script, writes
// its PNG files, and exits with the game's own exit code (125 when the runner itself could not
// run). Without a run folder the game runs in a fresh temporary folder holding a copy of the data
// file, removed afterwards. The script format is in replay/FORMAT.md. With --world the script
// plays under a fresh ticket of that world table (its seed the ticket's), recorded, and the run
// goes to the server through the outbox, as the desktop program's runs do.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "game/program.h"
#include "platform/core/machine.h"
#include "platform/host/program_arguments.h"
#include "platform/host/utf8_path.h"
#include "replay/player.h"
#if SPINDROPPER_HEADLESS_WORLD
#include "replay/world/world_api.h"
#endif
#include "tools/headless/stop_points.h"
#include "tools/headless/temporary_folder.h"
#if SPINDROPPER_HEADLESS_WORLD
#include "tools/headless/world_send.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kRunnerFailed = 125;

void PrintUsage() {
  std::fputs(
      "usage: spindropper-headless [--data FILE] [--out FOLDER] [--quiet] SCRIPT [RUN_FOLDER]\n"
      "  RUN_FOLDER  the game's current directory (default: a fresh temporary folder holding a\n"
      "              copy of the data file)\n"
      "  --data FILE the data file copied into the temporary folder (default: run/SPINDRP.DAT\n"
      "              beside this program)\n"
      "  --out DIR   where PNG files go (default: the run folder, or the current directory\n"
      "              when the run folder is temporary)\n"
      "  --quiet     do not print the game's console output\n"
      "  --world URL play under a fresh ticket of the world table at URL and send the run\n"
      "              there once as much time has passed as it lasted (--world-seed today:\n"
      "              today's seed; --outbox DIR: the outbox, by default\n"
      "              $XDG_DATA_HOME/spindropper/world-outbox; --send-at-once: no wait, for a\n"
      "              test server started with --accept-fast-runs)\n"
      "  --kill-before STEP[:N[:SIGNAL]], --kill-during-save MICROSECONDS[:N]\n"
      "              for tests: stop the process at a step of a save, or that long after the\n"
      "              N-th save began (docs/headless.md)\n",
      stderr);
}

// The data file of the build: BUILD/run/SPINDRP.DAT, with this program at BUILD/.
fs::path DefaultDataFile() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path besideSelf = self.parent_path() / "run" / "SPINDRP.DAT";
    if (fs::exists(besideSelf)) return besideSelf;
  }
  return SPINDROPPER_BUILD_DATA_FILE;
}

// What the command line asks for.
struct Arguments {
  fs::path dataFile;
  fs::path outputFolder;
  fs::path scriptPath;
  fs::path runFolder;
  bool quiet = false;
  std::string world;  // the world table's server; empty: none
  std::string worldSeed = "fresh";
  fs::path outbox;
  bool sendAtOnce = false;
  std::optional<StopPoint> stopPoint;
  std::optional<DelayedStop> delayedStop;
};

// Reads the command line into `arguments`. Returns the exit code when the program ends here (0
// after --help; kRunnerFailed, having said why, after a mistake), nothing when it goes on.
std::optional<int> ReadArguments(const std::vector<std::string>& argv, Arguments& arguments) {
  int positional = 0;
  const std::size_t argc = argv.size();
  for (std::size_t i = 0; i < argc; ++i) {
    const std::string& argument = argv[i];
    if ((argument == "--data" || argument == "--out") && i + 1 < argc) {
      (argument == "--data" ? arguments.dataFile : arguments.outputFolder) =
          PathFromUtf8(argv[++i]);
    } else if (argument == "--world" && i + 1 < argc) {
      arguments.world = argv[++i];
#if SPINDROPPER_HEADLESS_WORLD
      if (const std::optional<std::string> problem = WorldUrlProblem(arguments.world)) {
        std::fprintf(stderr, "spindropper-headless: --world %s: %s\n", argv[i].c_str(),
                     problem->c_str());
        return kRunnerFailed;
      }
#else
      std::fputs("spindropper-headless: --world needs the native runner (libcurl)\n", stderr);
      return kRunnerFailed;
#endif
    } else if (argument == "--world-seed" && i + 1 < argc) {
      arguments.worldSeed = argv[++i];
      if (arguments.worldSeed != "fresh" && arguments.worldSeed != "today") {
        std::fprintf(stderr, "spindropper-headless: --world-seed %s: fresh or today\n",
                     argv[i].c_str());
        return kRunnerFailed;
      }
    } else if (argument == "--outbox" && i + 1 < argc) {
      arguments.outbox = PathFromUtf8(argv[++i]);
    } else if ((argument == "--kill-before" || argument == "--kill-during-save") && i + 1 < argc) {
      std::string error;
      const bool parsed =
          argument == "--kill-before"
              ? (arguments.stopPoint = ParseStopPoint(argv[++i], error)).has_value()
              : (arguments.delayedStop = ParseDelayedStop(argv[++i], error)).has_value();
      if (!parsed) {
        std::fprintf(stderr, "spindropper-headless: %s %s: %s\n", argument.c_str(), argv[i].c_str(),
                     error.c_str());
        return kRunnerFailed;
      }
    } else if (argument == "--send-at-once") {
      arguments.sendAtOnce = true;
    } else if (argument == "--quiet") {
      arguments.quiet = true;
    } else if (argument == "--help" || argument == "-h") {
      PrintUsage();
      return 0;
    } else if (!argument.empty() && argument[0] == '-') {
      std::fprintf(stderr, "spindropper-headless: unknown option %s\n", argument.c_str());
      PrintUsage();
      return kRunnerFailed;
    } else if (positional == 0) {
      arguments.scriptPath = PathFromUtf8(argument);
      ++positional;
    } else if (positional == 1) {
      arguments.runFolder = PathFromUtf8(argument);
      ++positional;
    } else {
      PrintUsage();
      return kRunnerFailed;
    }
  }
  if (arguments.scriptPath.empty()) {
    PrintUsage();
    return kRunnerFailed;
  }
  return std::nullopt;
}

// Gives the run the folders it plays in and writes to. Only a run without a run folder of its own
// gets a temporary one, `temporaryFolder`, with a copy of the data file, and writes its PNG files
// into the current directory; a given run folder must exist. False, having said why, when the
// run cannot have its folders.
bool PrepareFolders(Arguments& arguments, std::optional<TemporaryRunFolder>& temporaryFolder) {
  if (!arguments.runFolder.empty()) {
    if (!fs::is_directory(arguments.runFolder)) {
      std::fprintf(stderr, "spindropper-headless: %s is not a folder\n",
                   Utf8Path(arguments.runFolder).c_str());
      return false;
    }
    if (arguments.outputFolder.empty()) arguments.outputFolder = arguments.runFolder;
    return true;
  }
  temporaryFolder.emplace();
  if (temporaryFolder->Path().empty()) {
    std::fputs("spindropper-headless: cannot make a temporary folder\n", stderr);
    return false;
  }
  arguments.runFolder = temporaryFolder->Path();
  if (arguments.dataFile.empty()) arguments.dataFile = DefaultDataFile();
  std::error_code error;
  fs::copy_file(arguments.dataFile, arguments.runFolder / "SPINDRP.DAT", error);
  if (error) {
    std::fprintf(stderr, "spindropper-headless: cannot copy the data file %s: %s\n",
                 Utf8Path(arguments.dataFile).c_str(), error.message().c_str());
    return false;
  }
  if (arguments.outputFolder.empty()) arguments.outputFolder = ".";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (const std::optional<int> ended = ReadArguments(ProgramArguments(argc, argv), arguments)) {
    return *ended;
  }
  const std::string scriptName = Utf8Path(arguments.scriptPath);

  std::ifstream scriptFile(arguments.scriptPath, std::ios::binary);
  if (!scriptFile) {
    std::fprintf(stderr, "spindropper-headless: cannot read %s\n", scriptName.c_str());
    return kRunnerFailed;
  }
  const std::string scriptText{std::istreambuf_iterator<char>(scriptFile),
                               std::istreambuf_iterator<char>()};
  ScriptParse parse = ParseScript(scriptText);
  if (!parse.Ok()) {
    std::fprintf(stderr, "%s: %s\n", scriptName.c_str(), parse.error.c_str());
    return kRunnerFailed;
  }

  std::optional<TemporaryRunFolder> temporaryFolder;
  if (!PrepareFolders(arguments, temporaryFolder)) return kRunnerFailed;

  RunSettings settings;
  settings.entry = SpindropperMain;
  settings.runFolder = arguments.runFolder;
  // A refusal names the data file copied into a temporary folder by the file it was copied from.
  if (temporaryFolder) settings.dataFileShownAs = arguments.dataFile;
  settings.outputFolder = arguments.outputFolder;
  settings.echoConsole = !arguments.quiet;
  settings.echoErrors = true;
  FaultInjectingFiles stoppingFiles(SystemFiles());
  if (arguments.stopPoint || arguments.delayedStop) {
    ArmStops(stoppingFiles, arguments.stopPoint, arguments.delayedStop);
    settings.fileSystem = &stoppingFiles;
  }
  settings.onHash = [](const CapturedFrame& frame) {
    std::printf("frame %llu %s\n", static_cast<unsigned long long>(frame.retrace),
                HashText(frame.hash).c_str());
  };
#if SPINDROPPER_HEADLESS_WORLD
  std::optional<HeadlessWorldRun> world;
  if (!arguments.world.empty()) {
    std::string error;
    world = StartWorldRun(arguments.world,
                          arguments.worldSeed == "today" ? WorldSeed::kToday : WorldSeed::kFresh,
                          parse.script, arguments.runFolder, error);
    if (!world) {
      std::fprintf(stderr, "spindropper-headless: %s\n", error.c_str());
      return kRunnerFailed;
    }
    settings.recorder = world->recorder.get();
    if (arguments.outbox.empty()) arguments.outbox = DefaultOutbox();
    if (arguments.outbox.empty()) {
      std::fputs("spindropper-headless: no home folder for the outbox: give --outbox DIR\n",
                 stderr);
      return kRunnerFailed;
    }
  }
#endif
  const RunResult result = RunScript(parse.script, settings);
  if (!result.refusal.empty()) {
    std::fprintf(stderr, "%s: %s\n", scriptName.c_str(), result.refusal.c_str());
    return kRunnerFailed;
  }
#if SPINDROPPER_HEADLESS_WORLD
  if (world) {
    const int64_t runNs = MachineNowNs();  // the game's time at its end
    world->recorder->Finish(result.exitCode);
    std::fflush(stdout);
    SendWorldRun(arguments.world, arguments.outbox, *world, arguments.sendAtOnce ? 0 : runNs);
  }
#endif
  std::fflush(stdout);
  for (uint64_t retrace : result.missedRetraces) {
    std::printf("frame %llu none\n", static_cast<unsigned long long>(retrace));
    std::fprintf(stderr, "spindropper-headless: no frame was shown at retrace %llu\n",
                 static_cast<unsigned long long>(retrace));
  }
  for (const std::string& error : result.pngErrors) {
    std::fprintf(stderr, "spindropper-headless: %s\n", error.c_str());
  }
  std::fflush(stdout);
  return result.exitCode;
}
