/*
 * Recognises a screen from a few pixels of a frame and builds the conditions that scripted steps
 * wait on. PlayProgram hands those steps to RunScript, and a condition from ScreenAfter runs
 * ClassifyFrame on the frame it is given. Pixels are compared as palette indices, so a change of
 * palette alone never changes the answer.
 */
#include "tests/game/screens.h"

#include <gtest/gtest.h>

#include <utility>

#include "game/play_loop.h"
#include "game/program.h"
#include "resources/resource_file_layout.h"

namespace {

constexpr int kWidth = 320;

// x must stay within 0 to 319: 320 would read column 0 of the next row.
uint8_t At(const DisplayFrame& frame, int x, int y) {
  return frame.pixels[std::size_t(y * kWidth + x)];
}

// Both ends are inclusive, so (319, 199) reaches index 199 * 320 + 319 = 63999.
bool RowsAll(const DisplayFrame& frame, int top, int bottom, int left, int right, uint8_t colour) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (At(frame, x, y) != colour) return false;
    }
  }
  return true;
}

bool AnyNot(const DisplayFrame& frame, int top, int bottom, int left, int right, uint8_t colour) {
  return !RowsAll(frame, top, bottom, left, right, colour);
}

}  // namespace

Screen ClassifyFrame(const DisplayFrame& frame) {
  // The panel's top row: colour 18 across the whole width, above its text.
  if (RowsAll(frame, kPanelTop, kPanelTop, 0, 319, kPanelColour)) return Screen::Play;
  // The bands of the table, left of its rows, with column 0 black.
  const bool bands = At(frame, 0, 100) == 0 && At(frame, 1, 24) == 23 && At(frame, 319, 24) == 23 &&
                     At(frame, 1, 100) == 19 && At(frame, 1, 199) == 16 &&
                     At(frame, 319, 199) == 16;
  if (bands) {
    // "ENTRE COM O SEU NOME : " over band 17.
    return AnyNot(frame, 170, 174, 45, 170, 17) ? Screen::NameEntry : Screen::HighScores;
  }
  // The banner and the prompt below it on black, nothing else.
  if (RowsAll(frame, 0, 60, 0, 319, 0) && RowsAll(frame, 125, 175, 0, 319, 0) &&
      RowsAll(frame, 188, 199, 0, 319, 0) && AnyNot(frame, 180, 186, 15, 200, 0)) {
    // Rows 61 to 124, where the banner may stand, are left untested.
    return Screen::ReadyWaiting;
  }
  return Screen::Other;
}

uint8_t PixelOf(const DisplayFrame& frame, int x, int y) { return At(frame, x, y); }

// The count runs from the step's start, not from the screen's appearance: with 20, a screen first
// shown at frame 30 matches at once.
StepCondition ScreenAfter(Screen wanted, int frames) {
  return [=](const DisplayFrame& frame, int n) {
    return n >= frames && ClassifyFrame(frame) == wanted;
  };
}

StepCondition After(int frames) {
  return [=](const DisplayFrame&, int n) { return n >= frames; };
}

ScreenStep Step(std::string name, StepCondition when, std::string script) {
  ScreenStep step;
  step.name = std::move(name);
  step.when = std::move(when);
  step.script = std::move(script);
  return step;
}

RunResult PlayProgram(const std::filesystem::path& runFolder, std::vector<ScreenStep> steps,
                      const std::string& script, RunSettings settings) {
  const ScriptParse parse = ParseScript(script);
  // EXPECT, because ASSERT cannot be used in a function that returns a value; the run goes on
  // after a failure.
  EXPECT_TRUE(parse.Ok()) << parse.error;
  settings.entry = SpindropperMain;
  settings.runFolder = runFolder;
  settings.outputFolder = runFolder;
  settings.steps = std::move(steps);
  RunResult result = RunScript(parse.script, settings);
  EXPECT_EQ(result.refusal, "");
  return result;
}

// Throws if the folder already holds the file, as copy_file does not overwrite by default.
void CopyDataFile(const std::filesystem::path& runFolder) {
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, runFolder / ResourceFile::kName);
}
