/*
 * Runs the real program on a virtual host with a scripted player and returns the replay it leaves.
 * PlayAndRecord fills a folder, opens the recorder on it and starts the program; each frame shown
 * then calls Player::Look, which names the screen and schedules keys for later retraces. The
 * player adds its counts straight to the PlayedRun that is returned. The folder must be filled
 * before the recorder starts, and the recorder closed before its file is read.
 */
#include "tests/server/played_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "game/program.h"
#include "platform/core/timeline.h"
#include "platform/host/virtual/virtual_host.h"
#include "platform/services/program.h"
#include "replay/player.h"
#include "replay/recorder.h"
#include "tests/game/screens.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEnterEveryFrames = 35;
constexpr int kSweepFrames = 150;  // from one stop to the other, nearly
constexpr int kFireEveryFrames = 4;
// A run that nothing ends closes here.
constexpr int64_t kLongestRunNs = int64_t(2) * 3600 * 1'000'000'000;

// Moves between two states, getting through the screens and playing, on nothing but the frames it
// is shown. It keeps references, so host, plan and run must outlive it.
class Player {
 public:
  Player(VirtualHost& host, const PlayPlan& plan, PlayedRun& run)
      : host_(host), plan_(plan), run_(run) {}

  void Look(const DisplayFrame& frame) {
    if (closed_) return;
    if (plan_.closeAtNs > 0 && host_.NowNs() >= plan_.closeAtNs) return Close();
    const Screen screen = ClassifyFrame(frame);
    ++frames_;
    switch (state_) {
      case State::kThrough:
        if (screen == Screen::Play) {
          state_ = State::kPlaying;
          gameFrames_ = 0;
          ++run_.gamesStarted;
        } else if (screen == Screen::NameEntry && !named_) {
          TypeName();
        } else if (screen == Screen::ReadyWaiting && run_.gamesStarted >= plan_.games &&
                   plan_.closeAtNs == 0) {
          Close();
        } else if (frames_ - lastEnter_ >= kEnterEveryFrames) {
          Key(13, 28);
          lastEnter_ = frames_;
        }
        break;
      case State::kPlaying:
        if (screen != Screen::Play) {
          state_ = State::kThrough;
          named_ = false;
          break;
        }
        // Key 77 goes out at frame 0, 75 at 150, 77 again at 300. On a frame where a shot is due
        // too, such as 300, the turn takes its place.
        if (gameFrames_ % kSweepFrames == 0) {
          Key(0, (gameFrames_ / kSweepFrames) % 2 == 0 ? 77 : 75);
        } else if (gameFrames_ % kFireEveryFrames == 0) {
          Key(' ', 57);
        }
        if (plan_.topLevelAfterFrames > 0 && gameFrames_ == plan_.topLevelAfterFrames) {
          Key('G', 34);
        }
        ++gameFrames_;
        break;
    }
  }

 private:
  enum class State : uint8_t { kThrough, kPlaying };

  // A key at the next retrace; keys of one frame a retrace apart.
  void Key(uint8_t character, uint8_t scanCode) {
    // Three keys asked for in one frame land one, two and three retraces from now, so none falls
    // on another's moment.
    const int64_t at = std::max(host_.NowNs() + RetraceStartNs(1), nextKeyNs_);
    host_.ScheduleKey(at, character, scanCode);
    nextKeyNs_ = at + RetraceStartNs(1);
  }

  void TypeName() {
    // With two names, the third and later games use index 1, the last. An empty list gives an
    // empty name, and only Enter is pressed.
    const std::size_t index =
        std::min(std::size_t(run_.namesTyped), plan_.names.empty() ? 0 : plan_.names.size() - 1);
    const std::string name = plan_.names.empty() ? std::string() : plan_.names[index];
    for (unsigned char character : name) {
      const ScriptKey key = KeyOfCharacter(character);
      Key(key.character, key.scanCode);
    }
    Key(13, 28);
    ++run_.namesTyped;
    named_ = true;
    // Counts as an Enter, so the next one waits the full gap.
    lastEnter_ = frames_;
  }

  void Close() {
    host_.ScheduleClose(host_.NowNs() + RetraceStartNs(1));
    closed_ = true;
  }

  VirtualHost& host_;
  const PlayPlan& plan_;
  PlayedRun& run_;
  State state_ = State::kThrough;
  int frames_ = 0;
  int lastEnter_ = 0;
  int gameFrames_ = 0;
  bool named_ = false;
  bool closed_ = false;
  int64_t nextKeyNs_ = 0;
};

}  // namespace

PlayedRun PlayAndRecord(const PlayPlan& plan) {
  PlayedRun run;
  TempFolder folder;
  fs::copy_file(SPINDROPPER_DATA_FILE, folder / "SPINDRP.DAT");
  if (plan.startTable) folder.Write("SPINDR.REC", *plan.startTable);

  // A folder apart from the run's, so the replay never lies among the files the game sees.
  TempFolder replays;
  ReplayRecorder::Start start;
  // The hash is taken from the run's folder, so the data file has to be copied there first.
  start.dataFileHash = *DataFileHashIn(folder.Path());
  start.ticket = plan.ticket;
  start.files.push_back(ScriptFileIn(folder.Path(), "SPINDR.REC"));
  start.madeBy = "the world table's tests";
  std::string error;
  std::unique_ptr<ReplayRecorder> recorder =
      ReplayRecorder::Open(replays / "run.replay", start, &error);
  // ASSERT would need a function that returns nothing, so the failure is noted here and an empty
  // run returned.
  EXPECT_TRUE(recorder) << error;
  if (!recorder) return run;

  VirtualHost::Options options;
  options.timeOfDay = SeedTimeOfDay(plan.seed);
  VirtualHost host(options);
  host.ScheduleClose(kLongestRunNs);
  Player player(host, plan, run);
  host.onPresent = [&](const DisplayFrame& frame) { player.Look(frame); };
  ProgramOptions program;
  program.runFolder = folder.Path();
  program.recorder = recorder.get();
  run.exitCode = RunProgram(host, SpindropperMain, program);
  recorder->Finish(run.exitCode);
  EXPECT_TRUE(recorder->Ok()) << recorder->Error();
  // Destroying the recorder lets go of the replay file before it is read back.
  recorder.reset();
  run.replay = ReadText(replays / "run.replay");
  if (fs::exists(folder / "SPINDR.REC")) run.tableAfter = folder.Read("SPINDR.REC");
  return run;
}
