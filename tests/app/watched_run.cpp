/*
 * Plays scripted steps through the program in a temporary folder while a recorder and a file
 * watcher follow the run. Each save the watcher reports adds a replay of the run so far; the full
 * recording and the record file are taken once play ends. The other functions build steps for such
 * a run and decode the names in its record file.
 */
#include "tests/app/watched_run.h"

#include <gtest/gtest.h>

#include "app/world/world_run.h"
#include "game/high_scores.h"
#include "platform/core/machine.h"
#include "replay/recorder.h"
#include "tests/game/screens.h"
#include "tests/support/temp_folder.h"

WatchedRun PlayWatched(std::vector<ScreenStep> steps, const std::vector<uint8_t>& table,
                       uint32_t seed, const std::string& ticket) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  // Written before ScriptFileIn looks in the folder below, so the recording starts from the same
  // table as the game.
  if (!table.empty()) folder.Write(kRecordFileName, table);
  ReplayRecorder::Start start;
  start.dataFileHash = *DataFileHashIn(folder.Path());
  start.ticket = ticket;
  start.files.push_back(ScriptFileIn(folder.Path(), kRecordFileName));
  start.keepText = true;
  std::string error;
  const std::unique_ptr<ReplayRecorder> recorder = ReplayRecorder::Open({}, start, &error);
  EXPECT_TRUE(recorder) << error;
  WatchedRun run;
  // EXPECT_TRUE does not stop the function, so a failed open returns an empty run here.
  if (!recorder) return run;
  EntryWatchFiles watch(SystemFiles());
  // Runs inside PlayProgram, before Finish, so Text() reaches only as far as this save.
  watch.onEntrySaved = [&] {
    SentReplay sent;
    sent.replay = RunReplayEndedByQuit(recorder->Text(), MachineNowNs(), &sent.endsByNs);
    run.sent.push_back(sent);
  };
  RunSettings settings;
  settings.fileSystem = &watch;
  settings.recorder = recorder.get();
  run.result =
      PlayProgram(folder.Path(), std::move(steps), "seed " + std::to_string(seed), settings);
  recorder->Finish(run.result.exitCode);
  run.recorded = recorder->Text();
  run.record = folder.Read(kRecordFileName);
  return run;
}

std::vector<std::string> NamesIn(const std::vector<uint8_t>& record) {
  std::vector<std::string> names;
  // The fixed-size span needs kRecordBytes bytes; a shorter or empty record gives no names, and
  // bytes beyond that are ignored.
  if (record.size() < kRecordBytes) return names;
  const HighScoreTable table =
      TableFromRecord(std::span<const uint8_t, kRecordBytes>(record.data(), kRecordBytes));
  for (const HighScoreEntry& entry : table.entries) names.push_back(entry.name.Utf8());
  return names;
}

// Appends two steps, so repeated calls queue games in order, with the tag telling their steps
// apart.
void AddLostGame(std::vector<ScreenStep>& steps, const std::string& tag, int framesBeforeG) {
  ScreenStep ready = Step("ready " + tag, ScreenAfter(Screen::ReadyWaiting), "key 1 Enter");
  ready.enterEveryFrames = 20;
  steps.push_back(ready);
  steps.push_back(Step("top level " + tag, ScreenAfter(Screen::Play, framesBeforeG), "key 1 G"));
}
