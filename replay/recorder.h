#pragma once
// A replay of a game as it is played, written as it goes: the script that spindropper-headless
// plays back into the same game, to the frame. The machine tells the recorder the time of day
// the seed was drawn from and every host event with the machine time at which the game was given
// it; each becomes a line of format 2 at once, flushed, so that even a game that crashed leaves
// the replay up to its last key. This is what a player attaches to a bug report.
//
//   replay 2 data 3f0c...          the format and the data file's hash
//   # recorded by ...              what made it and how to play it back
//   file SPINDR.REC 0a41...        the high-score table the game started from (or none)
//   seed 4355126                   the time of day the game seeded its random numbers from
//   key 1043:5120030 Enter         each key at its moment of the machine's time
//   stop 9001:17                   the window closed

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "replay/replay_format.h"

class ReplayRecorder final : public MachineRecorder {
 public:
  // What the game starts with, besides the keys: the data file, the sound card and the display,
  // and the run folder's files.
  struct Start {
    uint64_t dataFileHash = 0;
    std::string ticket;  // the world table's ticket the game is played under; empty: none
    bool hasAudio = true;
    bool canOpenDisplay = true;
    std::vector<ScriptFile> files;
    std::string madeBy;  // for the comment line: "spindropper 1.0 (abc1234)"
    // Keeps every line in memory too (Text()): for the world table, which takes the run so far
    // after each game's table.
    bool keepText = false;
  };

  // Creates (or replaces) the file and writes the first lines; nullptr with the reason when it
  // cannot. An empty path writes no file: the replay is kept in memory alone (keepText).
  static std::unique_ptr<ReplayRecorder> Open(const std::filesystem::path& path, const Start& start,
                                              std::string* error);
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  void TimeOfDayGiven(const TimeOfDay& time) override;
  void EventGiven(int64_t machineNs, const HostEvent& event) override;

  // A hash line for a frame the player kept (a screenshot), with a comment.
  void KeepFrame(uint64_t retrace, const std::string& comment);
  // The last line: how the game ended. The file is complete after it.
  void Finish(int exitCode);

  // False once a line could not be written (a full disk); the reason in Error().
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::filesystem::path& Path() const { return path_; }
  // Every line so far, each ended by "\n", when the start asked to keep them.
  const std::string& Text() const { return text_; }

 private:
  ReplayRecorder(std::filesystem::path path, std::ofstream file, bool keepText);
  void Line(const std::string& text);

  std::filesystem::path path_;
  std::ofstream file_;  // not open when the replay is kept in memory alone
  bool keepText_ = false;
  std::string text_;
  bool seedWritten_ = false;
  std::string error_;
};

// What `folder` holds of the file NAME, for a replay's file line, looked up as the game looks up
// its files (FileOfNameIn): its bytes, or none when there is no such
// file. Of a file longer than a script can give, only the first bytes are kept (the game reads the
// first 140 of its table), with `tooLarge` set.
ScriptFile ScriptFileIn(const std::filesystem::path& folder, const std::string& name,
                        bool* tooLarge = nullptr);
