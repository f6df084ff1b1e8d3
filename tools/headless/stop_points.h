#pragma once
// Test aids of the headless runner: the process stops itself at a chosen point of a save, as a
// crash, a kill or a power cut would stop the game there, so that a test can look at what the
// save left on the disk.
//
//   --kill-before STEP[:N[:SIGNAL]]  just before the N-th (default first) step of that kind of a
//                                    save (create, write, fsync, close, rename, fsync-folder), the
//                                    process sends itself SIGNAL (default KILL; TERM, INT, HUP,
//                                    QUIT also)
//   --kill-during-save MICROSECONDS[:N]
//                                    that long after the N-th save began (its create), SIGKILL
//
// Steps of a save are the ones the file layer marks as on a new file (host_files.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/host_files.h"

struct StopPoint {
  FileStep step = FileStep::kCreate;
  int occurrence = 1;
  int signalNumber = 0;
};
struct DelayedStop {
  int64_t delayUs = 0;
  int occurrence = 1;
};

// "rename:2:TERM"; nothing and the reason in `error` when the text is not one.
std::optional<StopPoint> ParseStopPoint(std::string_view text, std::string& error);
// "250:2".
std::optional<DelayedStop> ParseDelayedStop(std::string_view text, std::string& error);

// Makes the file system stop the process at the points given.
void ArmStops(FaultInjectingFiles& files, std::optional<StopPoint> point,
              std::optional<DelayedStop> delayed);
