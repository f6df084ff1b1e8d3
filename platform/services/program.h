#pragma once
// Running the program and its ways out. ExitProgram, AutomaticStop and the break key unwind to
// RunProgram, which runs the exit procedures (the game's clock puts the saved tick handler back
// there), closes the display and returns the exit code.

#include <cstdint>
#include <filesystem>
#include <string>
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
  enum class Way : uint8_t { kExitProgram, kAutomaticStop, kBreakKey };
  int exitCode = 0;
  Way way = Way::kExitProgram;
};

// How the last program that RunProgram ran ended.
struct ProgramEnding {
  bool returned = false;  // the entry returned by itself, with exit code 0
  ProgramExit exit;
  bool keyboardAsked = false;  // whether it had looked for a key before it ended
  std::string screenText;      // what the console showed at the end (ConsoleScreenText)
};
const ProgramEnding& LastProgramEnding();

// Whether the ending is a stop the player must be told of: a stop of the run-time (an automatic
// stop: "Runtime error ..."), or an end the program chose before it ever looked for a key, which
// is a stop at start-up (the data file's read error, the font error, no VGA display). A quit the
// player confirmed, the break key and a closed window are none.
bool IsStop(const ProgramEnding& ending);

// The options of the program being run.
const ProgramOptions& CurrentProgramOptions();
