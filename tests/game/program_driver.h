#pragma once
// Plays the whole program under the virtual host the way a player would: each step waits until
// the screen shows what the step waits for, then types its keys. The screens are told apart by
// what the game itself draws (the panel, the bands of the high-score table, the ready prompt),
// never by a count of frames that the art could change.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/virtual/virtual_host.h"
#include "platform/services/program.h"

enum class Screen : uint8_t {
  Other,         // the title, the curtains, the banner...
  ReadyWaiting,  // the ready screen waiting for Enter
  Play,          // a frame of the play loop (the quit question slides over one, too)
  HighScores,    // the high-score table
  NameEntry,     // the high-score table taking a name
};

Screen ClassifyFrame(const DisplayFrame& frame);
// The pixel at column x and row y of a frame.
uint8_t PixelOf(const DisplayFrame& frame, int x, int y);

struct KeyPress {
  uint8_t character = 0;
  uint8_t scanCode = 0;
};
KeyPress Key(char character);
inline constexpr KeyPress kEnterKey{13, 0x1C};
inline constexpr KeyPress kEscapeKey{27, 0x01};

struct DriverStep {
  using When = std::function<bool(const DisplayFrame& frame, Screen screen, int framesInStep)>;
  DriverStep(std::string stepName, When stepWhen)
      : name(std::move(stepName)), when(std::move(stepWhen)) {}
  DriverStep& Keys(std::vector<KeyPress> pressed) {
    keys = std::move(pressed);
    return *this;
  }
  DriverStep& PumpEnter() {
    pumpEnter = true;
    return *this;
  }
  DriverStep& BreakAfter() {
    breakAfter = true;
    return *this;
  }
  DriverStep& OnReached(std::function<void(const DisplayFrame&)> call) {
    onReached = std::move(call);
    return *this;
  }

  std::string name;
  // Whether the step has come: the frame now shown, its screen, and the frames seen since the
  // step began.
  When when;
  std::vector<KeyPress> keys;
  // Press Enter every 20 frames while waiting (through the title and the tables).
  bool pumpEnter = false;
  // Press Ctrl+Break after the keys: the program ends with 255.
  bool breakAfter = false;
  // Called with the frame that made the step come.
  std::function<void(const DisplayFrame& frame)> onReached;
};

struct KeptFrame {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
  uint64_t retrace = 0;
};

class ProgramDriver {
 public:
  explicit ProgramDriver(VirtualHost::Options options = {});
  void Add(DriverStep step) { steps_.push_back(std::move(step)); }
  // Runs SpindropperMain in the run folder; returns the exit code.
  int Run(const std::filesystem::path& runFolder);

  VirtualHost& Host() { return host_; }
  // Steps whose time came, in order.
  const std::vector<std::string>& Reached() const { return reached_; }
  // The frame of each reached step, by the step's name.
  const std::map<std::string, KeptFrame>& Frames() const { return frames_; }

 private:
  void OnFrame(const DisplayFrame& frame);

  VirtualHost host_;
  std::vector<DriverStep> steps_;
  std::size_t next_ = 0;
  int framesInStep_ = 0;
  std::vector<std::string> reached_;
  std::map<std::string, KeptFrame> frames_;
};

// A run folder holding a copy of the built data file.
void CopyDataFile(const std::filesystem::path& runFolder);
