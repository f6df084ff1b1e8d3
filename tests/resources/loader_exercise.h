#pragma once
// One run of a data file through everything that reads it: the load in the start-up's order,
// then every sprite through all four draws and texts in both fonts at coordinates on, across and
// far off the page edges, then the release of every block. The fuzzer runs it on its inputs; the
// tests run it on the inputs that once went wrong.

#include <cstdint>
#include <span>
#include <string>

struct ExerciseOutcome {
  int exitCode = 0;           // of the program run; ends by ExitProgram or a stop are normal
  bool loaded = false;        // the whole load succeeded and everything was drawn
  bool heapRestored = false;  // releasing every block gave the heap back whole
  std::string console;
};

// Writes the bytes as SPINDRP.DAT into a fresh folder and runs them as the program.
ExerciseOutcome ExerciseDataFile(std::span<const uint8_t> bytes);

// What must hold whatever the file holds: no stop 204 (a block released with the wrong size), and
// a completed load that gives the heap back whole.
inline bool ExerciseIsSound(const ExerciseOutcome& outcome) {
  return outcome.exitCode != 204 && (!outcome.loaded || outcome.heapRestored);
}
