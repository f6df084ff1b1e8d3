#include "tests/game/program_driver.h"

#include "game/program.h"
#include "platform/core/timeline.h"

namespace {

constexpr int kWidth = 320;

uint8_t At(const DisplayFrame& frame, int x, int y) {
  return frame.pixels[std::size_t(y * kWidth + x)];
}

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
  if (RowsAll(frame, 193, 193, 0, 319, 18)) return Screen::Play;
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
    return Screen::ReadyWaiting;
  }
  return Screen::Other;
}

uint8_t PixelOf(const DisplayFrame& frame, int x, int y) { return At(frame, x, y); }

KeyPress Key(char character) { return KeyPress{uint8_t(character), 0}; }

ProgramDriver::ProgramDriver(VirtualHost::Options options) : host_(options) {
  host_.onPresent = [this](const DisplayFrame& frame) { OnFrame(frame); };
}

void ProgramDriver::OnFrame(const DisplayFrame& frame) {
  if (next_ >= steps_.size()) return;
  DriverStep& step = steps_[next_];
  ++framesInStep_;
  const Screen screen = ClassifyFrame(frame);
  if (!step.when(frame, screen, framesInStep_)) {
    if (step.pumpEnter && framesInStep_ % 20 == 0) {
      host_.ScheduleKeyAtRetrace(frame.retraceIndex + 1, kEnterKey.character, kEnterKey.scanCode);
    }
    return;
  }
  reached_.push_back(step.name);
  frames_[step.name] = KeptFrame{{frame.pixels.begin(), frame.pixels.end()},
                                 {frame.palette.begin(), frame.palette.end()},
                                 frame.retraceIndex};
  if (step.onReached) step.onReached(frame);
  // One key every other retrace: every screen reads at most one key a frame.
  uint64_t at = frame.retraceIndex + 1;
  for (const KeyPress& key : step.keys) {
    host_.ScheduleKeyAtRetrace(at, key.character, key.scanCode);
    at += 2;
  }
  if (step.breakAfter) host_.ScheduleBreak(RetraceStartNs(at + 2));
  ++next_;
  framesInStep_ = 0;
}

int ProgramDriver::Run(const std::filesystem::path& runFolder) {
  // Something always waits in the script, so that a wait for a key never finds the input ended;
  // a script that stalls ends here, long after any step should have come.
  host_.ScheduleClose(int64_t(20) * 60 * 1'000'000'000);
  ProgramOptions options;
  options.runFolder = runFolder;
  return RunProgram(host_, SpindropperMain, options);
}

void CopyDataFile(const std::filesystem::path& runFolder) {
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, runFolder / "SPINDRP.DAT");
}
