// The golden runs: each replay script of runs/ played as a whole game, checked against what a
// person has approved: the frames at the script's hash points (runs/NAME.frames, with the PNGs
// in approved/), the console text (runs/NAME.console), the samples handed to the host
// (runs/NAME.samples), the exit code and the record file.
//
// The frames depend on the art: after a change to assets/ (or to the drawing), look at the
// NAME-RETRACE.new.png files that a failed run writes into the build tree, and when they are
// right, run the tests again with SPINDROPPER_REWRITE_GOLDEN=1 to store them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/host/picture/png_image.h"
#include "replay/player.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = SPINDROPPER_GOLDEN_DIR;
const fs::path kOutputDir = SPINDROPPER_GOLDEN_OUTPUT_DIR;
const fs::path kDataFile = SPINDROPPER_DATA_FILE;

bool Rewriting() {
  const char* value = std::getenv("SPINDROPPER_REWRITE_GOLDEN");
  return value && std::string(value) == "1";
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// The frames table of a run: "NAME RETRACE HASH" lines, # comments.
std::map<uint64_t, std::string> ReadFrames(const fs::path& path, const std::string& run) {
  std::map<uint64_t, std::string> frames;
  std::istringstream lines(ReadText(path));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    uint64_t retrace = 0;
    std::string hash;
    if ((fields >> name >> retrace >> hash) && name == run) frames[retrace] = hash;
  }
  return frames;
}

// The samples a run hands to the host, one line each: run name, the retrace at which it started,
// its rate, its length and the hash of its bytes.
std::string SamplesText(const std::string& run, const std::vector<StartedSample>& samples) {
  std::ostringstream text;
  text << "# run retrace rate bytes hash: the samples that runs/" << run
       << ".script hands to the host\n";
  for (const StartedSample& sample : samples) {
    text << run << ' ' << sample.retrace << ' ' << sample.rateHz << ' ' << sample.bytes << ' '
         << HashText(sample.hash) << '\n';
  }
  return text.str();
}

fs::path ApprovedPng(const std::string& run, uint64_t retrace) {
  return kGoldenDir / "approved" / (run + "-" + std::to_string(retrace) + ".png");
}

void WriteFramePng(const fs::path& path, const CapturedFrame& frame) {
  std::string error;
  EXPECT_TRUE(WritePng(path, PalettedImage{320, 200, frame.pixels, frame.palette}, 1, &error))
      << path << ": " << error;
}

// The record file of places 1 to 10: name, hours, minutes, seconds.
struct Place {
  std::string name;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

Place PlaceOf(const std::vector<uint8_t>& record, int place) {
  const std::size_t nameAt = std::size_t(11 * (place - 1));
  const std::size_t length = std::min<std::size_t>(record[nameAt], 10);
  return Place{std::string(record.begin() + std::ptrdiff_t(nameAt + 1),
                           record.begin() + std::ptrdiff_t(nameAt + 1 + length)),
               record[std::size_t(109 + place)], record[std::size_t(119 + place)],
               record[std::size_t(129 + place)]};
}

void ExpectPlace(const std::vector<uint8_t>& record, int place, const Place& expected) {
  const Place actual = PlaceOf(record, place);
  EXPECT_EQ(actual.name, expected.name) << "place " << place;
  EXPECT_EQ(actual.hours, expected.hours) << "place " << place;
  EXPECT_EQ(actual.minutes, expected.minutes) << "place " << place;
  EXPECT_EQ(actual.seconds, expected.seconds) << "place " << place;
}

Place Anonymous(int seconds) { return Place{"ANONIMO   ", 0, 0, seconds}; }

struct GoldenRun {
  const char* name;
  int exitCode;
  // The record file the run leaves, or none when it must not write one.
  std::function<void(const std::optional<std::vector<uint8_t>>& record)> checkRecord;
};

class Golden : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, MatchesTheApprovedRun) {
  const GoldenRun& run = GetParam();
  const std::string name = run.name;
  ASSERT_TRUE(fs::exists(kDataFile)) << kDataFile << " is missing: build spindropper_data";

  const ScriptParse parse = ParseScript(ReadText(kGoldenDir / "runs" / (name + ".script")));
  ASSERT_TRUE(parse.Ok()) << name << ".script: " << parse.error;
  ASSERT_FALSE(parse.script.hashes.empty()) << name << ".script has no hash points";

  TempFolder folder;
  fs::copy_file(kDataFile, folder / "SPINDRP.DAT");
  RunSettings settings;
  settings.entry = SpindropperMain;
  settings.runFolder = folder.Path();
  settings.outputFolder = folder.Path();
  settings.keepHashedFrames = true;
  const RunResult result = RunScript(parse.script, settings);
  for (uint64_t retrace : result.missedRetraces) {
    ADD_FAILURE() << name << ": no frame was shown at retrace " << retrace
                  << " (the program ended first, or was in text mode)";
  }

  const fs::path framesFile = kGoldenDir / "runs" / (name + ".frames");
  const fs::path consoleFile = kGoldenDir / "runs" / (name + ".console");
  const fs::path samplesFile = kGoldenDir / "runs" / (name + ".samples");
  if (Rewriting()) {
    std::ostringstream table;
    table << "# run retrace hash: the approved frames of runs/" << name << ".script\n";
    for (const fs::directory_entry& entry : fs::directory_iterator(kGoldenDir / "approved")) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(name + "-", 0) == 0) fs::remove(entry.path());
    }
    for (const CapturedFrame& frame : result.hashed) {
      table << name << ' ' << frame.retrace << ' ' << HashText(frame.hash) << '\n';
      WriteFramePng(ApprovedPng(name, frame.retrace), frame);
    }
    WriteText(framesFile, table.str());
    WriteText(consoleFile, result.console);
    WriteText(samplesFile, SamplesText(name, result.samples));
    std::printf("rewrote %s, %s, %s and %zu approved PNGs\n", framesFile.string().c_str(),
                consoleFile.string().c_str(), samplesFile.string().c_str(), result.hashed.size());
  } else {
    EXPECT_EQ(result.exitCode, run.exitCode);
    EXPECT_EQ(result.console, ReadText(consoleFile)) << "console of " << name;
    // What the sound card was given, byte for byte: a sound read from the wrong place of the data
    // file, or started at another moment or rate, shows here though no frame changes.
    EXPECT_EQ(SamplesText(name, result.samples), ReadText(samplesFile)) << "samples of " << name;
    const std::map<uint64_t, std::string> approved = ReadFrames(framesFile, name);
    for (const CapturedFrame& frame : result.hashed) {
      const auto stored = approved.find(frame.retrace);
      const fs::path newPng =
          kOutputDir / (name + "-" + std::to_string(frame.retrace) + ".new.png");
      if (stored != approved.end() && stored->second == HashText(frame.hash)) {
        fs::remove(newPng);  // left by an earlier failed run
        continue;
      }
      WriteFramePng(newPng, frame);
      if (stored == approved.end()) {
        ADD_FAILURE() << name << " frame " << frame.retrace << " has no approved hash in "
                      << framesFile << "\n  new:      " << newPng;
      } else {
        ADD_FAILURE() << name << " frame " << frame.retrace << " changed: " << stored->second
                      << " -> " << HashText(frame.hash)
                      << "\n  approved: " << ApprovedPng(name, frame.retrace)
                      << "\n  new:      " << newPng;
      }
    }
    if (approved.size() != parse.script.hashes.size()) {
      ADD_FAILURE() << framesFile << " holds " << approved.size() << " frames, the script asks for "
                    << parse.script.hashes.size();
    }
  }

  std::optional<std::vector<uint8_t>> record;
  if (fs::exists(folder / "SPINDR.REC")) record = folder.Read("SPINDR.REC");
  if (record) {
    ASSERT_EQ(record->size(), 140u);
  }
  run.checkRecord(record);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Golden,
    ::testing::Values(
        // Title, ready, play, a declined quit and a confirmed one: no table was ever shown.
        GoldenRun{"quit_from_play", 1,
                  [](const auto& record) { EXPECT_FALSE(record.has_value()); }},
        // A short game at level 20 in a folder without a record file: the default table is made
        // and the new time takes place 10.
        GoldenRun{"lose_and_enter_name", 1,
                  [](const auto& record) {
                    ASSERT_TRUE(record.has_value());
                    for (int place = 1; place <= 9; ++place) {
                      ExpectPlace(*record, place, Anonymous(61 - 6 * place));
                    }
                    ExpectPlace(*record, 10, Place{"ANA       ", 0, 0, 5});
                  }},
        // A game of over a minute takes place 1 and pushes the others down; the name is the
        // first ten letters typed, less two taken back, plus one.
        GoldenRun{"long_game_no_sound", 255,
                  [](const auto& record) {
                    ASSERT_TRUE(record.has_value());
                    ExpectPlace(*record, 1, Place{"MARIA JOS ", 0, 1, 3});
                    for (int place = 2; place <= 10; ++place) {
                      ExpectPlace(*record, place, Anonymous(61 - 6 * (place - 1)));
                    }
                  }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The window losing focus with the pause setting on, in the middle of play: ten seconds by the
// host's clock in which the game's own stands still. The game goes on where it stopped, so
// everything it shows and saves is what the same keys give without the pause, and no frame is
// shown meanwhile.
TEST(Pause, TheGameStandsStillWhileTheWindowHasNoFocusAndGoesOnWhereItStopped) {
  const std::string script = ReadText(kGoldenDir / "runs" / "long_game_no_sound.script");
  auto run = [&](const std::string& text, std::vector<uint8_t>& record) {
    const ScriptParse parse = ParseScript(text);
    EXPECT_TRUE(parse.Ok()) << parse.error;
    TempFolder folder;
    fs::copy_file(kDataFile, folder / "SPINDRP.DAT");
    RunSettings settings;
    settings.entry = SpindropperMain;
    settings.runFolder = folder.Path();
    settings.outputFolder = folder.Path();
    RunResult result = RunScript(parse.script, settings);
    record = folder.Read("SPINDR.REC");
    return result;
  };
  // Hashes of every frame from just before the pause to well after it, and of the table.
  std::string hashes;
  for (int retrace = 1980; retrace <= 2400; retrace += 5) {
    hashes += "hash " + std::to_string(retrace) + "\n";
  }
  std::vector<uint8_t> plainRecord;
  std::vector<uint8_t> pausedRecord;
  const RunResult plain = run(script + hashes, plainRecord);
  const RunResult paused = run(script + hashes + "pause 2000 700\n", pausedRecord);

  EXPECT_EQ(paused.exitCode, plain.exitCode);
  EXPECT_EQ(paused.console, plain.console);
  EXPECT_EQ(paused.framesPresented, plain.framesPresented);
  ASSERT_EQ(paused.hashed.size(), plain.hashed.size());
  for (std::size_t i = 0; i < plain.hashed.size(); ++i) {
    EXPECT_EQ(paused.hashed[i].retrace, plain.hashed[i].retrace);
    EXPECT_EQ(paused.hashed[i].hash, plain.hashed[i].hash) << "frame " << plain.hashed[i].retrace;
  }
  EXPECT_EQ(pausedRecord, plainRecord) << "the same time survived";
  ExpectPlace(pausedRecord, 1, Place{"MARIA JOS ", 0, 1, 3});
}

}  // namespace
