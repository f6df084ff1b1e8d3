// The real program killed in the middle of its saves: the headless runner plays a game that is
// lost and a name typed (data/lose_and_enter_name.script), and stops itself with SIGKILL at each
// step of a save (the new file's create, the write, its fsync, its close, the rename, the folder's
// fsync) and at random moments after a save began. After each kill SPINDR.REC is a whole table, the
// one before the save or the one after it, and the next start of the program leaves no new file of
// a save behind.
//
// The runner also runs without a run folder of its own: its temporary folder is made only then,
// and is gone after a signal ends the runner.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A start that ends at once, in the title.
constexpr const char* kStartAndStop = "seed 1\nstop 10\n";

// Ten places that all beat the game's time but the last: the game wins place 10.
Bytes OldTable() {
  Bytes record(140, 0);
  for (std::size_t i = 0; i < 10; ++i) {
    record[11 * i] = 3;
    std::fill_n(record.begin() + std::ptrdiff_t(11 * i + 1), 3, uint8_t('A' + i));
    record[110 + i] = i < 9 ? uint8_t(9 - i) : 0;
  }
  return record;
}

std::optional<Bytes> ReadRecord(const fs::path& folder) {
  if (!fs::exists(folder / "SPINDR.REC")) return std::nullopt;
  std::ifstream in(folder / "SPINDR.REC", std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> NewFilesIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".SPINDR.REC.new-", 0) == 0) found.push_back(name);
  }
  return found;
}

class KilledSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    scripts.Write("stop.script", Bytes(kStartAndStop, kStartAndStop + std::strlen(kStartAndStop)));
    // The tables a whole run leaves: the default one saved by the first game over in a fresh
    // folder, then the one with ANA's place; and, from the old table, the old one with ANA's.
    TempFolder fresh;
    Prepare(fresh.Path(), std::nullopt);
    ASSERT_EQ(Run(fresh.Path(), "lose", {}).exitCode, 1);
    afterBoth = *ReadRecord(fresh.Path());
    TempFolder old;
    Prepare(old.Path(), OldTable());
    ASSERT_EQ(Run(old.Path(), "lose", {}).exitCode, 1);
    oldWithAna = *ReadRecord(old.Path());
    defaults = DefaultTable();
  }

  static Bytes DefaultTable() {
    Bytes record(140, 0);
    for (std::size_t i = 0; i < 10; ++i) {
      const std::string name = "ANONIMO   ";
      record[11 * i] = 10;
      std::copy(name.begin(), name.end(), record.begin() + std::ptrdiff_t(11 * i + 1));
      record[130 + i] = uint8_t(61 - 6 * (i + 1));
    }
    return record;
  }

  static void Prepare(const fs::path& folder, const std::optional<Bytes>& table) {
    fs::copy_file(SPINDROPPER_DATA_FILE, folder / "SPINDRP.DAT");
    if (table) {
      std::ofstream(folder / "SPINDR.REC", std::ios::binary)
          .write(reinterpret_cast<const char*>(table->data()), std::streamsize(table->size()));
    }
  }

  ChildEnd Run(const fs::path& folder, const std::string& script,
               const std::vector<std::string>& options) {
    ChildSpec spec;
    spec.args = {SPINDROPPER_HEADLESS_BINARY, "--quiet"};
    spec.args.insert(spec.args.end(), options.begin(), options.end());
    spec.args.push_back(script == "lose" ? std::string(SPINDROPPER_LOSE_SCRIPT)
                                         : (scripts / script).string());
    spec.args.push_back(folder.string());
    spec.output = scripts / "output.txt";
    const pid_t child = Spawn(spec);
    return child > 0 ? WaitForChild(child) : ChildEnd{};
  }

  // After a kill: the record file is one of the tables allowed, and the next start removes what
  // the kill left beside it and leaves the table alone.
  void CheckAfterKill(const fs::path& folder, const std::vector<std::optional<Bytes>>& allowed) {
    const std::optional<Bytes> record = ReadRecord(folder);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), record), allowed.end())
        << (record ? std::to_string(record->size()) + " bytes" : std::string("no file"))
        << " in SPINDR.REC, not a table the save started from or ended with";
    const ChildEnd next = Run(folder, "stop.script", {});
    EXPECT_TRUE(next.exited && next.exitCode == 255) << "the next start";
    EXPECT_EQ(NewFilesIn(folder), std::vector<std::string>{});
    EXPECT_EQ(ReadRecord(folder), record);
  }

  TempFolder scripts;
  Bytes defaults;
  Bytes afterBoth;
  Bytes oldWithAna;
};

const char* const kSaveSteps[] = {"create", "write", "fsync", "close", "rename", "fsync-folder"};

TEST_F(KilledSaves, AtEachStepOfASaveTheTableIsTheOldOneOrTheNewOne) {
  struct Save {
    const char* what;
    std::optional<Bytes> start;  // the record file before the run
    int occurrence;              // which save of the run
    std::optional<Bytes> before;
    std::optional<Bytes> after;
  };
  const Save saves[] = {
      {"the default table of a fresh folder", std::nullopt, 1, std::nullopt, defaults},
      {"the new entry over the default table", std::nullopt, 2, defaults, afterBoth},
      {"the new entry over an old table", OldTable(), 1, OldTable(), oldWithAna},
  };
  for (const Save& save : saves) {
    for (const char* step : kSaveSteps) {
      SCOPED_TRACE(std::string(save.what) + ", killed before " + step);
      TempFolder folder;
      Prepare(folder.Path(), save.start);
      const ChildEnd end =
          Run(folder.Path(), "lose",
              {"--kill-before", step + std::string(":") + std::to_string(save.occurrence)});
      ASSERT_FALSE(end.exited) << "ran to its end, exit code " << end.exitCode;
      EXPECT_EQ(end.signal, SIGKILL);
      // Up to the rename the old table stands; once renamed, the new one.
      const bool renamed = std::string(step) == "fsync-folder";
      EXPECT_EQ(ReadRecord(folder.Path()), renamed ? save.after : save.before);
      CheckAfterKill(folder.Path(), {renamed ? save.after : save.before});
    }
  }
}

TEST_F(KilledSaves, AtRandomMomentsOfASaveTheTableIsAlwaysWhole) {
  std::mt19937 random(20261224);  // the same moments every run
  // A save of the table takes some hundred microseconds here, its fsyncs most of it: the moments
  // fall in it, and some just after, in the next steps of the game.
  std::uniform_int_distribution<int> delayUs(0, 500);
  for (int run = 0; run < 24; ++run) {
    const bool fresh = run % 2 == 0;
    const int save = fresh ? 1 + run % 4 / 2 : 1;
    const int delay = delayUs(random);
    SCOPED_TRACE("save " + std::to_string(save) + (fresh ? " in a fresh folder" : " over a table") +
                 ", killed " + std::to_string(delay) + " us after it began");
    TempFolder folder;
    Prepare(folder.Path(), fresh ? std::nullopt : std::optional<Bytes>(OldTable()));
    const ChildEnd end =
        Run(folder.Path(), "lose",
            {"--kill-during-save", std::to_string(delay) + ":" + std::to_string(save)});
    EXPECT_TRUE(!end.exited || end.exitCode == 1);
    // Wherever the kill landed, the file is a table the folder held at some moment.
    if (fresh) {
      CheckAfterKill(folder.Path(), {std::nullopt, defaults, afterBoth});
    } else {
      CheckAfterKill(folder.Path(), {OldTable(), oldWithAna});
    }
  }
}

// Without a run folder the runner plays in a temporary folder, and only then makes one: a signal
// that ends it leaves nothing in the temporary directory either.
TEST_F(KilledSaves, TheRunnersTemporaryFolderIsMadeOnlyWhenNeededAndNeverLeft) {
  TempFolder temporary;
  TempFolder run;
  Prepare(run.Path(), std::nullopt);
  for (const bool ownFolder : {true, false}) {
    for (const char* signal : {"TERM", "INT", "HUP", "QUIT"}) {
      SCOPED_TRACE(std::string(ownFolder ? "a run folder given" : "no run folder") + ", SIG" +
                   signal);
      ChildSpec spec;
      spec.args = {SPINDROPPER_HEADLESS_BINARY, "--quiet",       "--data",
                   SPINDROPPER_DATA_FILE,       "--kill-before", std::string("write:1:") + signal,
                   SPINDROPPER_LOSE_SCRIPT};
      if (ownFolder) spec.args.push_back(run.Path().string());
      spec.environment = {{"TMPDIR", temporary.Path().string()}};
      spec.folder = scripts.Path();
      spec.output = scripts / "output.txt";
      const pid_t child = Spawn(spec);
      ASSERT_GT(child, 0);
      const ChildEnd end = WaitForChild(child);
      EXPECT_FALSE(end.exited);
      EXPECT_NE(end.signal, 0);
      EXPECT_TRUE(fs::is_empty(temporary.Path()));
      for (const auto& entry : fs::directory_iterator(run.Path())) fs::remove(entry.path());
      Prepare(run.Path(), std::nullopt);
    }
  }
}

}  // namespace
