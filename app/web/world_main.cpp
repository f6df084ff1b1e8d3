// The game in a web page served by a world table's server, through the web host: the module
// world.js has page.js load in place of the plain one (app/web/main.cpp), for the world's code is
// the page's alone to download. The page has filled the run folder from IndexedDB and put the
// data file in it, and names the folder as the program's first argument; world.js adds one of:
//
//   --world-ticket TICKET --world-seed N   the run is played under the table's ticket: from its
//                                          seed, recorded, and after each game whose table took
//                                          a new entry the run so far goes to the page to send
//   --watch FILE                           the replay in FILE is played in the canvas, its keys
//                                          the replay's (Space pauses, Right goes faster)

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/world/watched_replay.h"
#include "app/world/world_run.h"
#include "game/high_scores.h"
#include "game/program.h"
#include "platform/core/machine.h"
#include "platform/host/forwarding_host.h"
#include "platform/host/web/browser_page.h"
#include "platform/services/host_files.h"
#include "platform/services/program.h"
#include "replay/recorder.h"
#include "replay/replay_format.h"

// The page layer's calls for the world table (world_library.js hands them to world.js).
extern "C" {
void spindropper_page_world_replay(const char* text, int lengthBytes, double endsByMs, int whole);
void spindropper_page_watched(int event, double retrace, const char* hash);
}

namespace {

// A file of the page's memory file system (C's stdio: the C++ streams would double the module);
// nothing when there is no such file.
std::optional<std::vector<uint8_t>> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  uint8_t buffer[4096];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(file);
  return bytes;
}

std::optional<std::string> Argument(const std::vector<std::string>& arguments,
                                    const std::string& name) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == name) return arguments[i + 1];
  }
  return std::nullopt;
}

// Writes the bytes as the file (of the page's memory file system); false when it cannot.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The replay in the file, played in the canvas with the run folder's data file, in a folder of
// its own in memory: the player's table is never touched. The game's exit code, or 2 when it
// cannot be watched.
int Watch(WebHost& host, const std::string& runFolder, const std::string& file) {
  const std::optional<std::vector<uint8_t>> bytes = FileBytes(file);
  const ScriptParse parse =
      ParseScript(bytes ? std::string(bytes->begin(), bytes->end()) : std::string());
  const std::vector<uint8_t> data =
      FileBytes(runFolder + "/SPINDRP.DAT").value_or(std::vector<uint8_t>());
  std::string problem;
  if (!bytes) {
    problem = "the page could not fetch it";
  } else if (data.empty()) {
    problem = "the page has no data file";
  } else if (!parse.Ok()) {
    problem = parse.error;
  } else if (parse.script.dataFileHash && *parse.script.dataFileHash != DataFileHash(data)) {
    problem = "the replay was made with the data file " + HashText(*parse.script.dataFileHash) +
              ", this page plays " + HashText(DataFileHash(data));
  }
  constexpr const char* kWatchFolder = "/watch";
  if (problem.empty()) {
    mkdir(kWatchFolder, 0700);
    bool written = WriteBytes(std::string(kWatchFolder) + "/SPINDRP.DAT", data);
    for (const ScriptFile& start : parse.script.files) {
      if (start.bytes)
        written = written && WriteBytes(kWatchFolder + ("/" + start.name), *start.bytes);
    }
    if (!written) problem = "its files cannot be written in memory";
  }
  if (!problem.empty()) {
    host.WriteConsole("The replay cannot be watched: " + problem + "\r\n");
    return 2;
  }
  WatchCallbacks callbacks;
  callbacks.onHash = [](uint64_t retrace, uint64_t hash) {
    spindropper_page_watched(0, double(retrace), HashText(hash).c_str());
  };
  callbacks.onSpeedOrPause = [](bool paused, int speed) {
    spindropper_page_watched(paused ? 1 : 2, double(speed), "");
  };
  return PlayWatched(host, parse.script, kWatchFolder, nullptr, callbacks);
}

// The run under a world table's ticket: recorded, from the ticket's seed, and sent after each
// game whose table took a new entry; a run the player quit goes whole at its end.
int PlayForTheWorld(WebHost& host, ProgramOptions options, const std::string& ticket,
                    uint32_t seed) {
  const std::string runFolder = options.runFolder.string();
  ReplayRecorder::Start start;
  start.dataFileHash =
      DataFileHash(FileBytes(runFolder + "/SPINDRP.DAT").value_or(std::vector<uint8_t>()));
  start.ticket = ticket;
  start.hasAudio = host.HasAudio();
  start.canOpenDisplay = host.CanOpenDisplay();
  // The table the game starts from, as the page's run folder holds it (the exact name: the game
  // writes it so), or none.
  start.files.push_back(ScriptFile{kRecordFileName, FileBytes(runFolder + "/" + kRecordFileName)});
  start.madeBy = "the page";
  start.keepText = true;
  std::string error;
  const std::unique_ptr<ReplayRecorder> recorder = ReplayRecorder::Open({}, start, &error);
  if (!recorder) return RunProgram(host, SpindropperMain, options);

  bool entryMade = false;
  EntryWatchFiles disk(SystemFiles());
  disk.onEntrySaved = [&] {
    int64_t endsByNs = 0;
    const std::string replay = RunReplayEndedByQuit(recorder->Text(), MachineNowNs(), &endsByNs);
    spindropper_page_world_replay(replay.data(), int(replay.size()), double(endsByNs) / 1e6, 0);
    entryMade = true;
  };
  FixedTimeOfDayHost seeded(host, SeedTimeOfDay(seed));
  options.recorder = recorder.get();
  options.fileSystem = &disk;
  const int exitCode = RunProgram(seeded, SpindropperMain, options);
  recorder->Finish(exitCode);
  const ProgramEnding& ending = LastProgramEnding();
  if (entryMade && !ending.returned && ending.exit.way == ProgramExit::Way::kExitProgram &&
      exitCode == 1) {
    const std::string& replay = recorder->Text();
    spindropper_page_world_replay(replay.data(), int(replay.size()), 0, 1);
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "spindropper: the page names the run folder as the first argument\n");
    return 2;
  }
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  BrowserPage page;
  WebHost host(page);
  ConnectPageEvents(&host);
  ProgramOptions options;
  options.runFolder = argv[1];
  int exitCode = 0;
  const std::optional<std::string> watch = Argument(arguments, "--watch");
  const std::optional<std::string> ticket = Argument(arguments, "--world-ticket");
  const std::optional<std::string> seed = Argument(arguments, "--world-seed");
  if (watch) {
    exitCode = Watch(host, argv[1], *watch);
  } else if (ticket && seed && IsTicketText(*ticket)) {
    exitCode = PlayForTheWorld(host, options, *ticket, uint32_t(std::stoul(*seed) % 8640000));
  } else {
    exitCode = RunProgram(host, SpindropperMain, options);
  }
  ConnectPageEvents(nullptr);
  page.ProgramEnded(exitCode);
  return exitCode;
}
