// The replay recorder: a whole game played on a host whose clock is late as a real one is,
// recorded, and played back by the headless runner into the same game: the same frames, console,
// high-score table and exit code.

#include "replay/recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/services/program.h"
#include "replay/player.h"
#include "tests/support/child_process.h"
#include "tests/support/late_host.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;

HostEvent Key(uint8_t character, uint8_t scanCode) {
  return HostEvent{HostEvent::Kind::Keystroke, character, scanCode};
}

// A player who keeps pressing Enter through the screens, moves and fires, jumps to level 20 so
// that each game is soon lost, asks to quit and declines, types letters into the names, and at the
// end goes on into a game and quits: keys at moments of the host's clock, not of the game's.
std::vector<std::pair<int64_t, HostEvent>> Player(int64_t startNs) {
  const HostEvent keys[] = {Key(0, 77),   Key(' ', 57), Key(0, 75),   Key('G', 34),
                            Key(' ', 57), Key(27, 1),   Key('n', 49), Key('A', 30),
                            Key('b', 48), Key(0, 72),   Key(8, 14),   Key(' ', 57)};
  std::vector<std::pair<int64_t, HostEvent>> events;
  uint32_t random = 7;
  for (int64_t at = startNs + 500'000'000; at < startNs + 150'000'000'000;) {
    random = random * 1664525u + 1013904223u;
    at += 90'000'000 + int64_t(random >> 8) % 400'000'000;
    events.emplace_back(at, random % 3 == 0 ? Key(13, 28) : keys[(random >> 4) % 12]);
  }
  // Whatever screen the last key left: Enter ends a name entry and goes on through the table, the
  // title and the ready screen into a game, where Esc asks the question and S quits.
  const int64_t end = events.back().first;
  for (int64_t enter = 1; enter <= 4; ++enter) {
    events.emplace_back(end + enter * 1'500'000'000, Key(13, 28));
  }
  events.emplace_back(end + 8'000'000'000, Key(27, 1));
  events.emplace_back(end + 9'000'000'000, Key('S', 31));
  events.emplace_back(end + 90'000'000'000, HostEvent{HostEvent::Kind::Close});
  return events;
}

TEST(ReplayRecorder, AGamePlayedOnALateHostReplaysToTheFrame) {
  ASSERT_TRUE(fs::exists(SPINDROPPER_DATA_FILE));
  TempFolder played;
  fs::copy_file(SPINDROPPER_DATA_FILE, played / "SPINDRP.DAT");
  // The player's own table, which the game starts from: ten times of a minute and more.
  std::vector<uint8_t> table(140, 0);
  for (int place = 0; place < 10; ++place) {
    table[std::size_t(11 * place)] = 3;
    table[std::size_t(11 * place + 1)] = uint8_t('A' + place);
    table[std::size_t(11 * place + 2)] = 'X';
    table[std::size_t(11 * place + 3)] = 'Y';
    table[std::size_t(120 + place)] = uint8_t(place < 5 ? 1 : 0);
    table[std::size_t(130 + place)] = uint8_t(50 - 5 * place);
  }
  played.Write("SPINDR.REC", table);

  TempFolder replays;
  ReplayRecorder::Start start;
  start.dataFileHash = *DataFileHashIn(played.Path());
  start.hasAudio = true;
  start.files.push_back(ScriptFileIn(played.Path(), "SPINDR.REC"));
  start.madeBy = "the recorder test";
  std::string error;
  std::unique_ptr<ReplayRecorder> recorder =
      ReplayRecorder::Open(replays / "game.replay", start, &error);
  ASSERT_TRUE(recorder) << error;

  const int64_t hostStart = 5'000'000'000'000;
  LateHost host(Player(hostStart), hostStart, /*hasAudio=*/true, TimeOfDay{21, 7, 33, 58});
  std::map<uint64_t, uint64_t> shown;
  host.onPresent = [&](const DisplayFrame& frame) {
    shown[frame.retraceIndex] = FrameHash(frame.pixels, frame.palette);
  };
  ProgramOptions options;
  options.runFolder = played.Path();
  options.recorder = recorder.get();
  const int exitCode = RunProgram(host, SpindropperMain, options);
  recorder->Finish(exitCode);
  ASSERT_TRUE(recorder->Ok()) << recorder->Error();
  ASSERT_EQ(exitCode, 1) << "the player quit: " << host.ConsoleText();
  EXPECT_EQ(host.LongestLateNs(), LateHost::kStallNs);
  const std::vector<uint8_t> playedTable = played.Read("SPINDR.REC");
  EXPECT_NE(playedTable, table) << "a game won a place in the table";

  // The replay, with a hash at every 97th frame that was shown.
  std::string script = ReadText(replays / "game.replay");
  EXPECT_THAT(script, HasSubstr("replay 2 data "));
  EXPECT_THAT(script, HasSubstr("seed 7605358\n"));
  EXPECT_THAT(script, HasSubstr("file SPINDR.REC 03415859"));
  EXPECT_THAT(script, HasSubstr("# the game ended with exit code 1\n"));
  std::size_t asked = 0;
  for (const auto& [retrace, hash] : shown) {
    if (retrace % 97 == 0) {
      script += "hash " + std::to_string(retrace) + "\n";
      ++asked;
    }
  }
  ASSERT_GT(asked, 50u);
  const ScriptParse parse = ParseScript(script);
  ASSERT_TRUE(parse.Ok()) << parse.error;

  TempFolder replayed;
  fs::copy_file(SPINDROPPER_DATA_FILE, replayed / "SPINDRP.DAT");
  RunSettings settings;
  settings.entry = SpindropperMain;
  settings.runFolder = replayed.Path();
  const RunResult result = RunScript(parse.script, settings);
  ASSERT_EQ(result.refusal, "");
  EXPECT_EQ(result.exitCode, exitCode);
  EXPECT_EQ(result.console, host.ConsoleText());
  EXPECT_EQ(replayed.Read("SPINDR.REC"), playedTable);
  EXPECT_TRUE(result.missedRetraces.empty());
  ASSERT_EQ(result.hashed.size(), asked);
  for (const CapturedFrame& frame : result.hashed) {
    EXPECT_EQ(HashText(frame.hash), HashText(shown[frame.retrace])) << "frame " << frame.retrace;
  }
}

TEST(ReplayRecorder, TakesTheRunFoldersFileAsTheGameFindsIt) {
  TempFolder folder;
  EXPECT_EQ(ScriptFileIn(folder.Path(), "SPINDR.REC"), (ScriptFile{"SPINDR.REC", std::nullopt}));
  folder.Write("Spindr.Rec", {1, 2, 3});
  EXPECT_EQ(ScriptFileIn(folder.Path(), "SPINDR.REC"),
            (ScriptFile{"SPINDR.REC", std::vector<uint8_t>{1, 2, 3}}));
  folder.Write("SPINDR.REC", {4});
  EXPECT_EQ(ScriptFileIn(folder.Path(), "SPINDR.REC").bytes, std::vector<uint8_t>{4})
      << "the exact name first";
  bool tooLarge = false;
  folder.Write("BIG.REC", std::vector<uint8_t>(kScriptFileMaxBytes + 5, 7));
  EXPECT_EQ(ScriptFileIn(folder.Path(), "BIG.REC", &tooLarge).bytes->size(), kScriptFileMaxBytes);
  EXPECT_TRUE(tooLarge);
}

TEST(ReplayRecorder, SaysWhyItCannotWrite) {
  std::string error;
  EXPECT_FALSE(ReplayRecorder::Open("/nonexistent/folder/game.replay", {}, &error));
  EXPECT_THAT(error, HasSubstr("cannot write /nonexistent/folder/game.replay"));
}

}  // namespace
