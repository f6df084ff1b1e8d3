#pragma once
// The game's screens as the program tests tell them apart, by what the game itself draws (the
// panel, the bands of the high-score table, the ready prompt), never by a count of frames that
// the art could change; and the whole program played under the headless runner with steps that
// wait on them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "replay/player.h"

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

// Conditions for a step: the screen shown, at least `frames` frames into the step; any frame at
// least that far in.
using StepCondition = std::function<bool(const DisplayFrame& frame, int framesWaited)>;
StepCondition ScreenAfter(Screen wanted, int frames = 0);
StepCondition After(int frames);

// A step: its name, its condition and its lines of the script format, counted from its frame.
ScreenStep Step(std::string name, StepCondition when, std::string script = {});

// Plays SpindropperMain in the run folder by the script and the steps.
RunResult PlayProgram(const std::filesystem::path& runFolder, std::vector<ScreenStep> steps,
                      const std::string& script = {}, RunSettings settings = {});

// A run folder holding a copy of the built data file.
void CopyDataFile(const std::filesystem::path& runFolder);
