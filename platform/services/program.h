#pragma once
// Running the program and its ways out. ExitProgram, AutomaticStop and the break key unwind to
// RunProgram, which runs the exit procedures (the game's clock puts the saved tick handler back
// there), closes the display and returns the exit code.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/services/file_places.h"

class Host;
class MachineRecorder;
class HostFileSystem;

struct ProgramOptions {
  // The folder that stands for the DOS current directory: the game's files are looked up here.
  std::filesystem::path runFolder = ".";
  // Names kept in a folder of their own instead (file_places.h), and whether the first file made
  // in a missing run folder makes the folder.
  std::vector<NamedPlace> namedPlaces{};
  bool makeRunFolderOnSave = false;
  // The video firmware's display combination code: from the host when negative (08h with a
  // window, 00h without), else this code. An old firmware without the service leaves BX alone.
  int displayCombinationCode = -1;
  bool hasDisplayCombinationService = true;
  // Told the time of day and every host event the program is given, for a replay of the run.
  MachineRecorder* recorder = nullptr;
  // Where the files are: the host's own file system when null, else this one (memory-backed or
  // failing on purpose, for tests and fuzzers). It must outlive the run.
  HostFileSystem* fileSystem = nullptr;
};

using ProgramEntry = void (*)();
using ExitProcedure = void (*)();

// Resets the whole machine, attaches the host, runs the entry and returns its exit code
// (0 when the entry returns by itself).
int RunProgram(Host& host, ProgramEntry entry, const ProgramOptions& options = {});

// Ends the program with the exit code.
[[noreturn]] void ExitProgram(uint8_t exitCode);

// Writes "Runtime error NNN at PLACE." and ends the program with the error number as exit code.
[[noreturn]] void AutomaticStop(uint16_t errorNumber, const char* place);

// Procedures run, last added first, on every way out of the program. Adding one that is already
// there does nothing.
void AddExitProcedure(ExitProcedure procedure);

// What RunProgram catches: thrown by every way out.
struct ProgramExit {
  int exitCode = 0;
};

// The options of the program being run.
const ProgramOptions& CurrentProgramOptions();
