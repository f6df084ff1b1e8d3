#include "platform/services/file_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/services/files.h"
#include "platform/services/host_files.h"
#include "tests/support/file_modes.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The folders of a run, by the names the cases use.
constexpr const char* kStart = "start";
constexpr const char* kInstalled = "installed";
constexpr const char* kRun = "run";
constexpr const char* kHome = "home";
constexpr const char* kXdg = "xdg";
constexpr const char* kHomeShare = "home/.local/share/spindropper";
constexpr const char* kXdgShare = "xdg/spindropper";

struct PlaceCase {
  const char* name;
  std::vector<std::string> dataFileIn;  // folders that hold a data file (its name as written)
  bool runFolderGiven;
  const char* xdgDataHome;  // "" unset, "xdg" the folder of that name, else taken as it stands
  bool homeSet;
  const char* dataReadFrom;  // the folder whose data file the program read; "" none
  const char* recordSavedIn;
};

const PlaceCase kCases[] = {
    {"DataFileBesideTheStart", {kStart, kInstalled}, false, "", true, kStart, kStart},
    {"DataFileBesideTheStartInLowerCase",
     {"start/spindrp.dat", kInstalled},
     false,
     "",
     true,
     kStart,
     kStart},
    {"InstalledWithTheHomesDataFolder", {kInstalled}, false, "", true, kInstalled, kHomeShare},
    {"InstalledWithXdgDataHome", {kInstalled}, false, kXdg, true, kInstalled, kXdgShare},
    {"RelativeXdgDataHomeIsPassedOver",
     {kInstalled},
     false,
     "relative/share",
     true,
     kInstalled,
     kHomeShare},
    {"NeitherBesideNorInstalled", {}, false, "", true, "", kHomeShare},
    {"NoHomeKeepsTheRecordWhereTheGameStarted", {kInstalled}, false, "", false, kInstalled, kStart},
    {"RunFolderWithItsOwnDataFile", {kRun, kInstalled}, true, "", true, kRun, kRun},
    {"RunFolderTakesTheInstalledDataFile", {kInstalled}, true, kXdg, true, kInstalled, kRun},
    {"RunFolderWinsOverTheStartFolder", {kStart, kInstalled}, true, "", true, kInstalled, kRun},
};

void PrintTo(const PlaceCase& place, std::ostream* out) { *out << place.name; }

class FilePlacesTest : public ::testing::TestWithParam<PlaceCase> {
 protected:
  fs::path Folder(const std::string& name) const { return root_ / name; }

  // Every file under the root, relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_.Path())) {
      if (entry.is_regular_file()) {
        files.push_back(fs::relative(entry.path(), root_.Path()).generic_string());
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  TempFolder root_;
  VirtualHost host_;
};

TEST_P(FilePlacesTest, ReadsTheDataFileAndSavesTheRecordWhereTheRuleSays) {
  const PlaceCase& place = GetParam();
  for (const char* folder : {kStart, kInstalled, kRun, kHome, kXdg}) {
    fs::create_directories(Folder(folder));
  }
  // Each data file says which folder it is in.
  for (const std::string& where : place.dataFileIn) {
    const fs::path file =
        where.find('/') == std::string::npos ? Folder(where) / "SPINDRP.DAT" : Folder(where);
    const std::string folder = fs::relative(file.parent_path(), root_.Path()).generic_string();
    std::vector<uint8_t> bytes(folder.begin(), folder.end());
    root_.Write(fs::relative(file, root_.Path()).string(), bytes);
  }

  PlaceFacts facts;
  facts.dataFileName = "SPINDRP.DAT";
  facts.programName = "spindropper";
  facts.startFolder = Folder(kStart);
  if (place.runFolderGiven) facts.runFolder = Folder(kRun);
  facts.dataFolders = {Folder("elsewhere"), Folder(kInstalled)};
  const std::string xdg = place.xdgDataHome;
  facts.xdgDataHome = xdg == kXdg ? Folder(kXdg).string() : xdg;
  if (place.homeSet) facts.home = Folder(kHome).string();
  ProgramOptions options;
  ChooseFilePlaces(facts, options);

  // The program reads its data file and saves its record file, as the game does.
  std::string readFrom;
  uint16_t openError = 0;
  uint16_t saveError = 0;
  RunAsProgram(
      host_,
      [&] {
        FileHandle data;
        FileBind(data, "SPINDRP.DAT");
        FileOpen(data, 1);
        openError = TakeIoError();
        if (openError == 0) {
          std::vector<uint8_t> bytes(FileLength(data));
          FileReadBlock(data, bytes, uint16_t(bytes.size()));
          readFrom.assign(bytes.begin(), bytes.end());
          FileClose(data);
        }
        ASSERT_TRUE(FindInCurrentDirectory("SPINDR.REC").Empty());
        FileHandle record;
        FileBind(record, "SPINDR.REC");
        FileCreate(record, 4);
        FileWriteRecord(record, std::vector<uint8_t>{'R', 'E', 'C', '!'});
        FileClose(record);
        saveError = TakeIoError();
      },
      options);

  EXPECT_EQ(readFrom, place.dataReadFrom);
  // Without a data file anywhere, the open fails and the game reports its read error.
  if (*place.dataReadFrom) {
    EXPECT_EQ(openError, 0);
  } else {
    EXPECT_NE(openError, 0);
  }
  EXPECT_EQ(saveError, 0);
  const fs::path record = Folder(place.recordSavedIn) / "SPINDR.REC";
  ASSERT_TRUE(fs::exists(record)) << record;

  // Nothing but the record was written: the files are the data files and the record.
  std::vector<std::string> expected;
  for (const std::string& where : place.dataFileIn) {
    expected.push_back(where.find('/') == std::string::npos ? where + "/SPINDRP.DAT" : where);
  }
  expected.push_back(std::string(place.recordSavedIn) + "/SPINDR.REC");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);

  // A data folder made by the save is the player's alone, and so is each folder made above it.
  if (std::string(place.recordSavedIn) == kHomeShare) {
    for (const char* made : {"home/.local", "home/.local/share", kHomeShare}) {
      if (const std::optional<uint32_t> mode = PermissionBits(Folder(made))) {
        EXPECT_EQ(*mode & 0777, 0700u) << made;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilePlacesTest, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// An installed game's facts: the data file installed, the player's home in the root.
PlaceFacts InstalledFacts(const TempFolder& root) {
  PlaceFacts facts;
  facts.dataFileName = "SPINDRP.DAT";
  facts.programName = "spindropper";
  facts.startFolder = root / "start";
  facts.dataFolders = {root / "installed"};
  facts.home = (root / "home").string();
  return facts;
}

// Reading alone makes no folder: a player who never finishes a game leaves no trace.
TEST(FilePlaces, OnlyASaveMakesThePlayersDataFolder) {
  TempFolder root;
  fs::create_directories(root / "installed");
  root.Write("installed/SPINDRP.DAT", {1, 2, 3});
  const PlaceFacts facts = InstalledFacts(root);
  ProgramOptions options;
  ChooseFilePlaces(facts, options);
  VirtualHost host;
  RunAsProgram(
      host,
      [] {
        EXPECT_TRUE(FindInCurrentDirectory("SPINDR.REC").Empty());
        FileHandle record;
        FileBind(record, "SPINDR.REC");
        FileOpen(record, 140);
        EXPECT_NE(TakeIoError(), 0);
        FileHandle data;
        FileBind(data, "spindrp.dat");
        FileOpen(data, 1);
        EXPECT_EQ(TakeIoError(), 0);
        FileClose(data);
      },
      options);
  EXPECT_FALSE(fs::exists(root / "home"));
}

// A player's data folder that cannot be made fails the save as a missing path does; the game
// drops a failed save, so it plays on with nothing written.
TEST(FilePlaces, AFolderThatCannotBeMadeFailsTheSaveAlone) {
  TempFolder root;
  const PlaceFacts facts = InstalledFacts(root);
  ProgramOptions options;
  ChooseFilePlaces(facts, options);
  FaultInjectingFiles disk(SystemFiles());
  std::vector<fs::path> refused;
  disk.beforeStep = [&](const FileStepCall& call) {
    if (call.step != FileStep::kCreateFolder) return 0;
    EXPECT_TRUE(call.onNewFile);
    refused.push_back(call.path);
    return EACCES;
  };
  options.fileSystem = &disk;
  VirtualHost host;
  uint16_t saveError = 0;
  RunAsProgram(
      host,
      [&] {
        FileHandle record;
        FileBind(record, "SPINDR.REC");
        FileCreate(record, 4);
        saveError = TakeIoError();
        FileWriteRecord(record, std::vector<uint8_t>{1, 2, 3, 4});
        FileClose(record);
        TakeIoError();
      },
      options);
  EXPECT_EQ(saveError, 3);
  EXPECT_FALSE(refused.empty());
  EXPECT_FALSE(fs::exists(root / "home"));
}

}  // namespace
