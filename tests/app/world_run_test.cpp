// A run of the game as the world table takes it: whole games played on the virtual host as a
// player plays them, recorded, with the saves of the table watched; the replay made after each
// new entry is then played on its own, as the server plays it, and must end in the player's quit
// with the entries made so far and no other.

#include "app/world/world_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/high_scores.h"
#include "game/program.h"
#include "platform/core/machine.h"
#include "platform/core/timeline.h"
#include "replay/player.h"
#include "replay/recorder.h"
#include "tests/game/screens.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The replays the run made, with the machine time each is over by.
struct Sent {
  std::string replay;
  int64_t endsByNs = 0;
};

struct LiveRun {
  RunResult result;
  std::vector<Sent> sent;
  std::vector<uint8_t> record;  // SPINDR.REC as the run left it
};

// Plays the steps in a fresh run folder that starts with `table` (none when empty), recorded and
// watched as the desktop program does.
LiveRun PlayWatched(std::vector<ScreenStep> steps, const std::vector<uint8_t>& table = {}) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  if (!table.empty()) folder.Write(kRecordFileName, table);
  ReplayRecorder::Start start;
  start.dataFileHash = *DataFileHashIn(folder.Path());
  start.files.push_back(ScriptFileIn(folder.Path(), kRecordFileName));
  start.keepText = true;
  std::string error;
  const std::unique_ptr<ReplayRecorder> recorder = ReplayRecorder::Open({}, start, &error);
  EXPECT_TRUE(recorder) << error;
  LiveRun run;
  EntryWatchFiles watch(PosixFiles());
  watch.onEntrySaved = [&] {
    Sent sent;
    sent.replay = RunReplayEndedByQuit(recorder->Text(), MachineNowNs(), &sent.endsByNs);
    run.sent.push_back(sent);
  };
  RunSettings settings;
  settings.fileSystem = &watch;
  settings.recorder = recorder.get();
  run.result = PlayProgram(folder.Path(), std::move(steps), "", settings);
  run.record = folder.Read(kRecordFileName);
  return run;
}

struct PlayedAlone {
  RunResult result;
  std::vector<uint8_t> record;
  uint64_t lastRetrace = 0;
};

// The replay played as the server plays it: on its own, in an empty run folder.
PlayedAlone PlayAlone(const std::string& replay) {
  const ScriptParse parse = ParseScript(replay);
  EXPECT_TRUE(parse.Ok()) << parse.error;
  TempFolder folder;
  CopyDataFile(folder.Path());
  PlayedAlone played;
  RunSettings settings;
  settings.entry = SpindropperMain;
  settings.runFolder = folder.Path();
  settings.outputFolder = folder.Path();
  settings.onFrame = [&](const DisplayFrame& frame) { played.lastRetrace = frame.retraceIndex; };
  played.result = RunScript(parse.script, settings);
  EXPECT_EQ(played.result.refusal, "");
  if (fs::exists(folder / kRecordFileName)) played.record = folder.Read(kRecordFileName);
  return played;
}

std::vector<std::string> NamesIn(const std::vector<uint8_t>& record) {
  std::vector<std::string> names;
  if (record.size() < kRecordBytes) return names;
  const HighScoreTable table =
      TableFromRecord(std::span<const uint8_t, kRecordBytes>(record.data(), kRecordBytes));
  for (const HighScoreEntry& entry : table.entries) {
    names.push_back(entry.name.Utf8());
  }
  return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Through the ready screen into a game that is lost at level 20, which it jumps to after that
// many frames: a game lost later lasts longer, and ranks above one lost sooner.
void AddLostGame(std::vector<ScreenStep>& steps, const std::string& tag, int framesBeforeG) {
  ScreenStep ready = Step("ready " + tag, ScreenAfter(Screen::ReadyWaiting), "key 1 Enter");
  ready.enterEveryFrames = 20;
  steps.push_back(ready);
  steps.push_back(Step("top level " + tag, ScreenAfter(Screen::Play, framesBeforeG), "key 1 G"));
}

TEST(WorldRun, EachEntryMakesAReplayThatEndsInTheQuitWithTheEntriesSoFar) {
  std::vector<ScreenStep> steps;
  // The first game: the table is made (no file yet), and a place won; then the player reads the
  // table, and keys that would spoil the entry if the replay took them. The second game, lost
  // sooner, ranks below the first.
  AddLostGame(steps, "1", 1400);
  steps.push_back(Step("name 1", ScreenAfter(Screen::NameEntry), "key 1 \"QRX\" Enter"));
  steps.push_back(Step("table 1", ScreenAfter(Screen::HighScores, 30), "key 1 Backspace Enter"));
  // The second game, and its name; the window is closed on the table.
  AddLostGame(steps, "2", 700);
  steps.push_back(Step("name 2", ScreenAfter(Screen::NameEntry), "key 1 \"ZZ\" Enter"));
  steps.push_back(Step("table 2", ScreenAfter(Screen::HighScores, 200), "stop 1"));
  const LiveRun live = PlayWatched(steps);
  ASSERT_EQ(live.result.stepsReached.size(), steps.size())
      << ::testing::PrintToString(live.result.stepsReached);
  EXPECT_EQ(live.result.exitCode, 255);
  const std::vector<std::string> liveNames = NamesIn(live.record);
  ASSERT_TRUE(Holds(liveNames, "QRX       ") && Holds(liveNames, "ZZ        "))
      << ::testing::PrintToString(liveNames);

  // The default table made for the missing file is no entry: one replay per name.
  ASSERT_EQ(live.sent.size(), 2u);
  for (std::size_t i = 0; i < live.sent.size(); ++i) {
    SCOPED_TRACE("replay " + std::to_string(i + 1));
    const PlayedAlone played = PlayAlone(live.sent[i].replay);
    EXPECT_EQ(played.result.exitCode, 1) << "ends in the quit, not a stop";
    EXPECT_NE(played.result.console.find(" Obrigado por jogar SPINDROPPER"), std::string::npos);
    EXPECT_LE(RetraceStartNs(played.lastRetrace), live.sent[i].endsByNs);
    const std::vector<std::string> names = NamesIn(played.record);
    EXPECT_TRUE(Holds(names, "QRX       "));
    EXPECT_EQ(Holds(names, "ZZ        "), i == 1);
  }
  // The second replay leaves the very table the player's run left.
  EXPECT_EQ(PlayAlone(live.sent[1].replay).record, live.record);
}

TEST(WorldRun, AGameThatWinsNoPlaceMakesNoReplay) {
  // Ten entries of an hour and more: a game lost at level 20 wins none of them.
  std::vector<uint8_t> table(kRecordBytes, 0);
  for (std::size_t place = 0; place < 10; ++place) {
    table[11 * place] = 5;
    for (std::size_t c = 0; c < 5; ++c) table[11 * place + 1 + c] = uint8_t("LONGA"[c]);
    table[110 + place] = uint8_t(10 - place);
  }
  std::vector<ScreenStep> steps;
  AddLostGame(steps, "1", 70);
  steps.push_back(Step("table", ScreenAfter(Screen::HighScores, 200), "stop 1"));
  const LiveRun live = PlayWatched(steps, table);
  ASSERT_EQ(live.result.stepsReached.size(), steps.size());
  EXPECT_EQ(live.record, table);
  EXPECT_TRUE(live.sent.empty());
}

}  // namespace
