// The record file and the data file as a player meets them: the whole game by a replay script
// that loses a game, types a name and quits, run in a folder whose SPINDR.REC or SPINDRP.DAT is
// read-only, damaged or on a full disk. Each run is compared with the same script in a plain
// folder: the screens and the console are the same, and only the files and the line on standard
// error tell the difference.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/services/host_files.h"
#include "platform/services/memory_files.h"
#include "replay/player.h"
#include "tests/support/file_modes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A game lost at level 20, a place won, "ANA" typed, the table read back, then the quit.
constexpr const char* kLoseAndEnterName = R"(seed 100
key 1000 Enter
key 1600 Enter
key 1700 G
key 3050 "ANA"
key 3080 Enter
hash 3400
key 3500 Enter
key 3700 Enter
key 3850 Esc
key 3900 s
)";

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The record of ten places that all lose to the game's time but the first nine: place 10 is won.
Bytes OldTable() {
  Bytes record(140, 0);
  for (std::size_t i = 0; i < 10; ++i) {
    record[11 * i] = 3;
    record[11 * i + 1] = uint8_t('A' + i);
    record[11 * i + 2] = uint8_t('A' + i);
    record[11 * i + 3] = uint8_t('A' + i);
    record[110 + i] = i < 9 ? uint8_t(9 - i) : 0;  // hours
  }
  return record;
}

struct Outcome {
  int exitCode = 0;
  std::string console;
  std::string errors;
  uint64_t tableHash = 0;  // the table read back after the name
};

Outcome Play(const fs::path& folder, HostFileSystem* fileSystem = nullptr,
             const std::string& script = kLoseAndEnterName) {
  const ScriptParse parse = ParseScript(script);
  EXPECT_TRUE(parse.Ok()) << parse.error;
  RunSettings settings;
  settings.entry = SpindropperMain;
  settings.runFolder = folder;
  settings.fileSystem = fileSystem;
  const RunResult result = RunScript(parse.script, settings);
  return Outcome{result.exitCode, result.console, result.errors,
                 result.hashed.empty() ? 0 : result.hashed.front().hash};
}

class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(SPINDROPPER_DATA_FILE, plain / "SPINDRP.DAT");
    reference = Play(plain.Path());
    ASSERT_EQ(reference.exitCode, 1) << reference.console;
    ASSERT_EQ(reference.errors, "");
    saved = plain.Read("SPINDR.REC");
    ASSERT_EQ(saved.size(), 140u);
    fs::copy_file(SPINDROPPER_DATA_FILE, folder / "SPINDRP.DAT");
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder plain;
  Outcome reference;
  Bytes saved;  // the table a fresh folder is left with: the default one and ANA's place
  TempFolder folder;
};

TEST_F(RecordFile, AReadOnlyTableIsShownAndOnlyItsSaveFails) {
  // A read-only table: the game reads it, wins its tenth place, and the save of the new entry
  // fails.
  folder.Write("SPINDR.REC", OldTable());
  MakeReadOnly(folder / "SPINDR.REC");

  const Outcome outcome = Play(folder.Path());
  EXPECT_EQ(outcome.exitCode, 1) << outcome.console;
  EXPECT_EQ(outcome.console, reference.console);
  EXPECT_EQ(outcome.errors,
            "Spindropper: the high-score table was not saved: " + (folder / "SPINDR.REC").string() +
                ": " + std::strerror(EACCES) + "\n");
  EXPECT_EQ(folder.Read("SPINDR.REC"), OldTable());
}

// A record file shorter than the table is kept as SPINDR.BAK, in place of an older one, and the
// game goes on as in a fresh folder; a longer one is read for its first 140 bytes, one of 4 GiB
// or more too (a sparse file here), whose size cut to 32 bits once looked short. Either way the
// table saved is the 140 bytes of a fresh folder's.
TEST_F(RecordFile, AShortTableIsKeptAsBakAndALongOneIsReadForItsFirst140Bytes) {
  Bytes defaults(140, 0);
  for (std::size_t i = 0; i < 10; ++i) {
    const std::string name = "ANONIMO   ";
    defaults[11 * i] = 10;
    std::copy(name.begin(), name.end(), defaults.begin() + std::ptrdiff_t(11 * i + 1));
    defaults[130 + i] = uint8_t(61 - 6 * (i + 1));
  }
  Bytes longer = defaults;
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  struct SizeCase {
    const char* what;
    Bytes record;
    bool kept;
    uint64_t sizeBytes;  // the file is made this long, sparse, behind the record; 0: as it is
  };
  std::vector<SizeCase> cases = {
      {"empty", {}, true, 0},
      {"one byte short", Bytes(defaults.begin(), defaults.end() - 1), true, 0},
      {"longer", longer, false, 0},
  };
  // Emscripten's system calls (3.1.6) take a file's length in 32 bits: the web build cannot make
  // a file of 4 GiB.
#if !defined(__EMSCRIPTEN__)
  constexpr uint64_t k4GiB = uint64_t(1) << 32;
  cases.push_back({"4 GiB", defaults, false, k4GiB});
  cases.push_back({"4 GiB and 139 bytes", defaults, false, k4GiB + 139});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder caseFolder;
    fs::copy_file(SPINDROPPER_DATA_FILE, caseFolder / "SPINDRP.DAT");
    caseFolder.Write("spindr.rec", c.record);  // found whatever the case of its name
    if (c.sizeBytes != 0) fs::resize_file(caseFolder / "spindr.rec", c.sizeBytes);
    caseFolder.Write("SPINDR.BAK", {9, 9, 9});
    const Outcome outcome = Play(caseFolder.Path());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.console;
    EXPECT_EQ(outcome.console, reference.console);
    EXPECT_EQ(outcome.tableHash, reference.tableHash);
    EXPECT_EQ(outcome.errors, "");
    const fs::path record = fs::exists(caseFolder / "SPINDR.REC") ? caseFolder / "SPINDR.REC"
                                                                  : caseFolder / "spindr.rec";
    ASSERT_EQ(fs::file_size(record), saved.size());
    EXPECT_EQ(ReadBytes(record), saved);
    ASSERT_EQ(fs::file_size(caseFolder / "SPINDR.BAK"), c.kept ? c.record.size() : 3);
    EXPECT_EQ(caseFolder.Read("SPINDR.BAK"), c.kept ? c.record : Bytes({9, 9, 9}));
  }
}

// A full disk: the save of the new entry fails, the table read back is the old one, and one line
// on standard error says so. The screens and the console are those of any other run.
TEST_F(RecordFile, AFullDiskKeepsTheOldTableAndSaysWhy) {
  MemoryFileSystem disk;
  ASSERT_TRUE(disk.MakeFolder("/run"));
  ASSERT_TRUE(disk.WriteFile("/run/SPINDRP.DAT", ReadBytes(SPINDROPPER_DATA_FILE)));
  ASSERT_TRUE(disk.WriteFile("/run/SPINDR.REC", OldTable()));
  disk.SetFreeBytes(100);

  const Outcome outcome = Play("/run", &disk);
  EXPECT_EQ(outcome.exitCode, 1) << outcome.console;
  EXPECT_EQ(outcome.console, reference.console);
  EXPECT_EQ(outcome.errors, "Spindropper: the high-score table was not saved: " +
                                (std::filesystem::path("/run") / "SPINDR.REC").string() + ": " +
                                std::strerror(ENOSPC) + "\n");
  EXPECT_EQ(disk.ReadFile("/run/SPINDR.REC"), OldTable());
  EXPECT_EQ(disk.Names("/run"), (std::vector<std::string>{"SPINDR.REC", "SPINDRP.DAT"}));
}

// A table that is there but cannot be read (another user's file of mode 000, one its owner may
// only write, a disk failing at the open, the read or the close) no longer stops the game at game
// over: the game shows the table it has, the default one, takes the name into it, and leaves the
// file as it was; two lines on standard error say which file and why. So the screens, the console
// and the table read back are those of a fresh folder.
TEST_F(RecordFile, ATableThatCannotBeReadIsShownFromMemoryAndNeverWrittenOver) {
  const std::string path = "/run/SPINDR.REC";
  const struct {
    const char* what;
    uint32_t mode;
    std::optional<FileStep> failingStep;  // on the record file, with EIO, every time
    int error;
  } cases[] = {
      {"mode 000", 0, std::nullopt, EACCES},
      {"write only", 0200, std::nullopt, EACCES},
      {"the open fails", 0644, FileStep::kOpen, EIO},
      {"the read fails", 0644, FileStep::kRead, EIO},
      {"the close fails", 0644, FileStep::kClose, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem disk;
    ASSERT_TRUE(disk.MakeFolder("/run"));
    ASSERT_TRUE(disk.WriteFile("/run/SPINDRP.DAT", ReadBytes(SPINDROPPER_DATA_FILE)));
    ASSERT_TRUE(disk.WriteFile(path, OldTable(), c.mode));
    FaultInjectingFiles faulty(disk);
    faulty.beforeStep = [&](const FileStepCall& call) {
      const bool onTable = call.path == fs::path(path) && !call.onNewFile;
      return onTable && c.failingStep == call.step ? EIO : 0;
    };

    const Outcome outcome = Play("/run", &faulty);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.console;
    EXPECT_EQ(outcome.console, reference.console);
    EXPECT_EQ(outcome.tableHash, reference.tableHash);
    const std::string reason = std::strerror(c.error);
    // The file as the program names it: the run folder and the name, joined as the system joins
    // them.
    const std::string named = (fs::path("/run") / "SPINDR.REC").string();
    EXPECT_EQ(outcome.errors,
              "Spindropper: the high-score table could not be read, so the file is left as it "
              "is: " +
                  named + ": " + reason + "\n" +
                  "Spindropper: the high-score table was not saved: " + named +
                  ": it could not be read (" + reason + "), so it is not written over\n");
    EXPECT_EQ(disk.ReadFile(path), OldTable());
    EXPECT_EQ(disk.Names("/run"), (std::vector<std::string>{"SPINDR.REC", "SPINDRP.DAT"}));
  }
}

// A fault that passes: the first load fails, so the name is not saved over the file; the table
// read back after it is the file's own, read whole this time.
TEST_F(RecordFile, AReadFaultThatPassesLeavesTheTableToTheNextLoad) {
  MemoryFileSystem disk;
  ASSERT_TRUE(disk.MakeFolder("/run"));
  ASSERT_TRUE(disk.WriteFile("/run/SPINDRP.DAT", ReadBytes(SPINDROPPER_DATA_FILE)));
  ASSERT_TRUE(disk.WriteFile("/run/SPINDR.REC", OldTable()));
  FaultInjectingFiles faulty(disk);
  int opens = 0;
  faulty.beforeStep = [&](const FileStepCall& call) {
    const bool tableOpen = call.step == FileStep::kOpen && call.path.filename() == "SPINDR.REC";
    return tableOpen && ++opens == 1 ? EIO : 0;
  };
  const Outcome outcome = Play("/run", &faulty);
  EXPECT_EQ(outcome.exitCode, 1) << outcome.console;
  EXPECT_EQ(opens, 2);
  EXPECT_NE(outcome.tableHash, reference.tableHash) << "the old table is read back";
  EXPECT_EQ(disk.ReadFile("/run/SPINDR.REC"), OldTable());
  EXPECT_NE(outcome.errors.find("was not saved"), std::string::npos) << outcome.errors;
}

// The game only reads its data file: a read-only copy, as every installed one is, plays as any.
TEST_F(RecordFile, AReadOnlyDataFilePlays) {
  MakeReadOnly(folder / "SPINDRP.DAT");
  const Outcome outcome = Play(folder.Path());
  EXPECT_EQ(outcome.exitCode, 1) << outcome.console;
  EXPECT_EQ(outcome.console, reference.console);
  EXPECT_EQ(outcome.tableHash, reference.tableHash);
  EXPECT_EQ(folder.Read("SPINDR.REC"), saved);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"SPINDR.REC", "SPINDRP.DAT"}));
}

// Code page 850's "Ó" is E0h, the code an enhanced keyboard's own arrows once came with: it is
// typed into a name as any letter.
TEST_F(RecordFile, ATypedOAcuteGoesIntoTheName) {
  std::string script = kLoseAndEnterName;
  script.replace(script.find("\"ANA\""), 5, "\"ÓSCAR\"");
  const Outcome outcome = Play(folder.Path(), nullptr, script);
  EXPECT_EQ(outcome.exitCode, 1) << outcome.console;
  const Bytes table = folder.Read("SPINDR.REC");
  ASSERT_EQ(table.size(), 140u);
  Bytes expected = saved;
  const std::string ana =
      "\x0a"
      "ANA       ";
  const auto place = std::search(expected.begin(), expected.end(), ana.begin(), ana.end());
  ASSERT_NE(place, expected.end());
  const Bytes oscar = {10, 0xE0, 'S', 'C', 'A', 'R', ' ', ' ', ' ', ' ', ' '};
  std::copy(oscar.begin(), oscar.end(), place);
  EXPECT_EQ(table, expected);
}

}  // namespace
