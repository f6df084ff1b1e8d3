/*
 * Puts a data file's bytes on a disk in memory, runs a small program under the virtual host that
 * loads them and hands the result to the caller's drawing function, and words a nonzero exit as a
 * message. The program's entry takes no arguments, so the function and a failure flag travel in
 * one shared state, and two runs must not overlap.
 */
#include "tools/data_file_run.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host/virtual/virtual_host.h"
#include "platform/services/memory_files.h"
#include "platform/services/program.h"

namespace {

constexpr const char* kRunFolder = "/run";

struct RunState {
  void (*draw)(const LoadedResources&) = nullptr;
  bool readFailed = false;
};

RunState run;

void DrawMain() {
  const LoadedResources loaded = LoadResourcesIntoNewBlocks([] {
    run.readFailed = true;
    ExitProgram(1);
  });
  run.draw(loaded);
}

}  // namespace

std::string DrawFromDataFile(const std::filesystem::path& dataFile,
                             void (*draw)(const LoadedResources& loaded)) {
  std::ifstream in(dataFile, std::ios::binary);
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  // A file that would not open stops here; an empty one goes on to the loader.
  if (!in.good() && !in.eof()) return "cannot read " + dataFile.string();
  MemoryFileSystem disk;
  disk.MakeFolder(kRunFolder);
  disk.WriteFile(std::string(kRunFolder) + "/" + ResourceFile::kName, data);

  // Clears the flag as well, so that an earlier run's failure cannot change this run's message.
  run = RunState{draw, false};
  VirtualHost host;
  ProgramOptions options;
  options.runFolder = kRunFolder;
  options.fileSystem = &disk;
  const int exitCode = RunProgram(host, DrawMain, options);
  if (exitCode == 0) return {};
  return std::string(run.readFailed ? "the data file cannot be read"
                                    : "the data file cannot be loaded") +
         " (exit code " + std::to_string(exitCode) + ")\n" + host.ConsoleText();
}
