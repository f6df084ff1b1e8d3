// libFuzzer target: every input is a SPINDRP.DAT. It is loaded as the start-up loads it and every
// sprite and both fonts are drawn on, across and far off the page; the ends of the program are
// normal outcomes. Reads and writes outside a block or a page abort through the sanitizers and
// the library's bounds assertions; a wrong release or a heap not given back whole aborts here.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/libfuzzer_entry.h"
#include "tests/resources/loader_exercise.h"

int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  const ExerciseOutcome outcome = ExerciseDataFile({bytes, size});
  if (!ExerciseIsSound(outcome)) {
    std::fprintf(stderr, "exit code %d, loaded %d, heap restored %d\n%s\n", outcome.exitCode,
                 int(outcome.loaded), int(outcome.heapRestored), outcome.console.c_str());
    std::abort();
  }
  return 0;
}
