// spindropper-headless: the whole game under the virtual host, driven by a replay script.
//
//   spindropper-headless [--data FILE] [--out FOLDER] [--quiet] SCRIPT [RUN_FOLDER]
//
// Prints the game's console output and a "frame N HASH" line for each hash of the script, writes
// its PNG files, and exits with the game's own exit code (125 when the runner itself could not
// run). Without a run folder the game runs in a fresh temporary folder holding a copy of the data
// file, removed afterwards. The script format is in docs/headless.md.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

#include "game/program.h"
#include "tools/headless/runner.h"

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
      "  --quiet     do not print the game's console output\n",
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

class TemporaryRunFolder {
 public:
  TemporaryRunFolder() {
    std::string pattern = (fs::temp_directory_path() / "spindropper-headless-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TemporaryRunFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TemporaryRunFolder(const TemporaryRunFolder&) = delete;
  TemporaryRunFolder& operator=(const TemporaryRunFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  fs::path dataFile;
  fs::path outputFolder;
  fs::path scriptPath;
  fs::path runFolder;
  bool quiet = false;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if ((argument == "--data" || argument == "--out") && i + 1 < argc) {
      (argument == "--data" ? dataFile : outputFolder) = argv[++i];
    } else if (argument == "--quiet") {
      quiet = true;
    } else if (argument == "--help" || argument == "-h") {
      PrintUsage();
      return 0;
    } else if (!argument.empty() && argument[0] == '-') {
      std::fprintf(stderr, "spindropper-headless: unknown option %s\n", argument.c_str());
      PrintUsage();
      return kRunnerFailed;
    } else if (positional == 0) {
      scriptPath = argument;
      ++positional;
    } else if (positional == 1) {
      runFolder = argument;
      ++positional;
    } else {
      PrintUsage();
      return kRunnerFailed;
    }
  }
  if (scriptPath.empty()) {
    PrintUsage();
    return kRunnerFailed;
  }

  std::ifstream scriptFile(scriptPath, std::ios::binary);
  if (!scriptFile) {
    std::fprintf(stderr, "spindropper-headless: cannot read %s\n", scriptPath.c_str());
    return kRunnerFailed;
  }
  const std::string scriptText{std::istreambuf_iterator<char>(scriptFile),
                               std::istreambuf_iterator<char>()};
  const ScriptParse parse = ParseScript(scriptText);
  if (!parse.Ok()) {
    std::fprintf(stderr, "%s: %s\n", scriptPath.c_str(), parse.error.c_str());
    return kRunnerFailed;
  }

  TemporaryRunFolder temporary;
  if (runFolder.empty()) {
    if (temporary.Path().empty()) {
      std::fputs("spindropper-headless: cannot make a temporary folder\n", stderr);
      return kRunnerFailed;
    }
    runFolder = temporary.Path();
    if (dataFile.empty()) dataFile = DefaultDataFile();
    std::error_code error;
    fs::copy_file(dataFile, runFolder / "SPINDRP.DAT", error);
    if (error) {
      std::fprintf(stderr, "spindropper-headless: cannot copy the data file %s: %s\n",
                   dataFile.c_str(), error.message().c_str());
      return kRunnerFailed;
    }
    if (outputFolder.empty()) outputFolder = ".";
  } else if (!fs::is_directory(runFolder)) {
    std::fprintf(stderr, "spindropper-headless: %s is not a folder\n", runFolder.c_str());
    return kRunnerFailed;
  }
  if (outputFolder.empty()) outputFolder = runFolder;

  RunSettings settings;
  settings.entry = SpindropperMain;
  settings.runFolder = runFolder;
  if (!temporary.Path().empty() && runFolder == temporary.Path())
    settings.dataFileShownAs = dataFile;
  settings.outputFolder = outputFolder;
  settings.echoConsole = !quiet;
  settings.echoErrors = true;
  settings.onHash = [](const CapturedFrame& frame) {
    std::printf("frame %llu %s\n", static_cast<unsigned long long>(frame.retrace),
                HashText(frame.hash).c_str());
  };
  const RunResult result = RunScript(parse.script, settings);
  if (!result.refusal.empty()) {
    std::fprintf(stderr, "%s: %s\n", scriptPath.c_str(), result.refusal.c_str());
    return kRunnerFailed;
  }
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
