// A replay watched on a real host: a golden run played through the watch host over a host whose
// clock is late as a real one is, with the watcher pausing and changing the speed, shows the very
// frames the headless runner shows, and ends the same.

#include "replay/watch_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/core/timeline.h"
#include "platform/host/keyboard/bios_keys.h"
#include "platform/services/program.h"
#include "replay/player.h"
#include "tests/support/child_process.h"
#include "tests/support/late_host.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kSecond = 1'000'000'000;

HostEvent Key(Keystroke keystroke) {
  return HostEvent{HostEvent::Kind::Keystroke, keystroke.character, keystroke.scanCode};
}

Script GoldenRun() {
  std::string text = ReadText(fs::path(SPINDROPPER_GOLDEN_RUNS) / "lose_and_enter_name.script");
  const ScriptParse parse = ParseScript(text);
  EXPECT_TRUE(parse.Ok()) << parse.error;
  return parse.script;
}

TEST(WatchHost, ShowsTheHeadlessRunnersFramesAtAnySpeedAndThroughAPause) {
  const Script script = GoldenRun();
  ASSERT_FALSE(script.hashes.empty());

  // What the headless runner shows: the hash of every fifth frame.
  std::map<uint64_t, uint64_t> headless;
  TempFolder headlessFolder;
  fs::copy_file(SPINDROPPER_DATA_FILE, headlessFolder / "SPINDRP.DAT");
  RunSettings settings;
  settings.entry = SpindropperMain;
  settings.runFolder = headlessFolder.Path();
  settings.onFrame = [&](const DisplayFrame& frame) {
    if (frame.retraceIndex % 5 == 0) {
      headless[frame.retraceIndex] = FrameHash(frame.pixels, frame.palette);
    }
  };
  const RunResult expected = RunScript(script, settings);
  ASSERT_EQ(expected.refusal, "");
  ASSERT_EQ(expected.exitCode, 1);

  // The watcher: twice as fast at 5 s of the host's clock, four times at 8 s, a pause from 10 s
  // to 13 s, back to twice as fast at 14 s; other keys go nowhere.
  const int64_t start = 7 * kSecond;
  const Keystroke right = ExtendedKeystroke(ScanCode::kRight);
  const Keystroke left = ExtendedKeystroke(ScanCode::kLeft);
  LateHost late({{start + 5 * kSecond, Key(right)},
                 {start + 8 * kSecond, Key(right)},
                 {start + 10 * kSecond, Key(kSpaceKeystroke)},
                 {start + 13 * kSecond, Key(kSpaceKeystroke)},
                 {start + 14 * kSecond, Key(left)},
                 {start + 15 * kSecond, Key(kEnterKeystroke)},
                 {start + 15 * kSecond, HostEvent{HostEvent::Kind::Keystroke, 'S', 31}}},
                start, /*hasAudio=*/true);
  std::map<uint64_t, uint64_t> watched;
  std::vector<std::pair<int64_t, uint64_t>> shownAt;  // the host's time of each frame
  std::vector<uint64_t> shownPaused;                  // the frames shown while paused
  const WatchHost* watching = nullptr;
  late.onPresent = [&](const DisplayFrame& frame) {
    if (watching && watching->Paused()) shownPaused.push_back(frame.retraceIndex);
    if (frame.retraceIndex % 5 == 0) {
      watched[frame.retraceIndex] = FrameHash(frame.pixels, frame.palette);
    }
    shownAt.emplace_back(late.NowNs() - start, frame.retraceIndex);
  };
  WatchHost watch(late, script);
  watching = &watch;
  std::vector<std::pair<uint64_t, uint64_t>> hashLines;
  watch.onHash = [&](uint64_t retrace, uint64_t hash) { hashLines.emplace_back(retrace, hash); };
  std::vector<int> speeds;
  int64_t pausedAtNs = 0, pausedForNs = 0;  // on the host's clock
  watch.onSpeedOrPause = [&] {
    speeds.push_back(watch.Paused() ? 0 : watch.Speed());
    if (watch.Paused()) {
      pausedAtNs = late.NowNs();
    } else if (pausedAtNs != 0 && pausedForNs == 0) {
      pausedForNs = late.NowNs() - pausedAtNs;
    }
  };

  TempFolder watchFolder;
  fs::copy_file(SPINDROPPER_DATA_FILE, watchFolder / "SPINDRP.DAT");
  ProgramOptions options;
  options.runFolder = watchFolder.Path();
  const int exitCode = RunProgram(watch, SpindropperMain, options);

  EXPECT_EQ(exitCode, expected.exitCode);
  EXPECT_EQ(late.ConsoleText(), expected.console);
  EXPECT_EQ(watchFolder.Read("SPINDR.REC"), headlessFolder.Read("SPINDR.REC"));
  EXPECT_EQ(speeds, (std::vector<int>{2, 4, 0, 4, 2}));
  EXPECT_EQ(late.LongestLateNs(), LateHost::kStallNs);

  // Every frame shown is the headless runner's of that retrace. A host that falls behind is not
  // shown a retrace overtaken meanwhile, so a few may be missing, never different.
  std::size_t same = 0;
  for (const auto& [retrace, hash] : watched) {
    ASSERT_TRUE(headless.count(retrace)) << "frame " << retrace << " shown after the end";
    ASSERT_EQ(HashText(hash), HashText(headless[retrace])) << "frame " << retrace;
    ++same;
  }
  EXPECT_GT(same, headless.size() * 3 / 4);
  ASSERT_EQ(hashLines.size(), script.hashes.size());
  for (const auto& [retrace, hash] : hashLines) {
    EXPECT_EQ(HashText(hash), HashText(headless[retrace])) << "hash line " << retrace;
  }

  // Nothing moves during the pause: at most the frame whose retrace had come when the pause was
  // taken (a host that wakes late takes the key late) is shown after it. And four times as fast
  // shows four times the retraces.
  EXPECT_GE(pausedForNs, 2 * kSecond);
  EXPECT_LE(shownPaused.size(), 1u) << ::testing::PrintToString(shownPaused);
  auto retraceAt = [&](int64_t atNs) {
    uint64_t last = 0;
    for (const auto& [shownNs, retrace] : shownAt) {
      if (shownNs <= atNs) last = retrace;
    }
    return last;
  };
  const double perSecondAt4x = double(retraceAt(10 * kSecond) - retraceAt(8 * kSecond)) / 2;
  const double perSecondAt1x = double(retraceAt(5 * kSecond) - retraceAt(2 * kSecond)) / 3;
  EXPECT_NEAR(perSecondAt1x, 70.086, 10);
  EXPECT_NEAR(perSecondAt4x, 4 * 70.086, 40);
}

}  // namespace
