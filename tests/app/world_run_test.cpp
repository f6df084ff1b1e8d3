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
#include "platform/core/timeline.h"
#include "replay/player.h"
#include "tests/app/watched_run.h"
#include "tests/game/screens.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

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

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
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
  const WatchedRun live = PlayWatched(steps);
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
  const WatchedRun live = PlayWatched(steps, table);
  ASSERT_EQ(live.result.stepsReached.size(), steps.size());
  EXPECT_EQ(live.record, table);
  EXPECT_TRUE(live.sent.empty());
}

}  // namespace
