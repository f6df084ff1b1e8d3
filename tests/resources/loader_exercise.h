#pragma once
// One run of a data file through everything that reads it, on a disk in memory: the start-up's
// own load, then every sprite through all four draws and texts in both fonts at coordinates on,
// across and far off the page edges, the game's two sounds played by the sound card, the title's
// own reads of its two sounds and their playback, then the release of every block. The fuzzer
// runs it on its inputs; the tests run it on the inputs that once went wrong.

#include <cstdint>
#include <span>
#include <string>

struct ExerciseOutcome {
  int exitCode = 0;               // of the program run; ends by ExitProgram or a stop are normal
  bool loaded = false;            // the whole load succeeded and everything was drawn
  bool heapRestored = false;      // releasing every block gave the heap back whole
  bool titleSamplesRead = false;  // the title's reads went through too
  bool samplesIntact = true;      // every sample played reached the card as the file holds it
  std::string console;
};

// Puts the bytes as SPINDRP.DAT on the disk in memory and runs them as the program.
ExerciseOutcome ExerciseDataFile(std::span<const uint8_t> bytes);

// What must hold whatever the file holds: no stop 204 (a block released with the wrong size), a
// completed run that gives the heap back whole, and every sample played as the file holds it.
inline bool ExerciseIsSound(const ExerciseOutcome& outcome) {
  return outcome.exitCode != 204 && outcome.samplesIntact &&
         (!outcome.titleSamplesRead || outcome.heapRestored);
}
