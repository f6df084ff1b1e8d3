// Where the Windows program keeps the game's files: the data file beside the program, the table
// and the settings in %APPDATA%\Spindropper (the folder the system names, whatever the
// environment says), a portable folder keeping everything, and a run folder whose name is in no
// code page of Windows' own, given on the command line as the program gets it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop/desktop_places.h"
#include "platform/host/utf8_path.h"
#include "platform/services/file_places.h"
#include "platform/services/files.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

// After the game's headers: Windows' declare a type `byte`, which a name of theirs would hide.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

namespace {

namespace fs = std::filesystem;

fs::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  fs::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

// Environment variables a POSIX system's rule would follow, which Windows' must not.
std::optional<std::string> PosixEnvironment(const std::string& name) {
  if (name == "HOME" || name == "XDG_DATA_HOME" || name == "XDG_CONFIG_HOME")
    return "C:\\elsewhere";
  return std::nullopt;
}

struct PlaceCase {
  const char* name;
  std::vector<const char*> besideProgram;  // files in the program's folder
  bool runFolderGiven;
  const char* recordIn;  // "program", "run" or "appdata"
};

const PlaceCase kCases[] = {
    {"TheZipsFolderKeepsTheTableInAppData", {"SPINDRP.DAT"}, false, "appdata"},
    {"APortableFolderKeepsEverything", {"SPINDRP.DAT", "portable.txt"}, false, "program"},
    {"APortableMarkWithoutTheDataFileIsNone", {"PORTABLE.TXT"}, false, "appdata"},
    {"ARunFolderWinsOverAPortableOne", {"SPINDRP.DAT", "portable.txt"}, true, "run"},
};

class WindowsPlacesTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(WindowsPlacesTest, FollowTheRule) {
  const PlaceCase& place = GetParam();
  TempFolder root;
  fs::create_directories(root / "game");
  fs::create_directories(root / "run");
  for (const char* name : place.besideProgram) root.Write(std::string("game/") + name, {1});
  DesktopSettings settings;
  if (place.runFolderGiven) settings.runFolder = Utf8Path(root / "run");
  // Started in the program's own folder, as from its icon: that folder keeps no table for it.
  ProgramOptions options;
  ChooseFilePlaces(DesktopPlaceFacts(settings, PosixEnvironment, root / "game" / "spindropper.exe",
                                     root / "game"),
                   options);

  // The run folder holds no data file of its own: the one beside the program is read.
  EXPECT_EQ(FolderOfName(options, "SPINDRP.DAT"), root / "game");
  const std::string recordIn = place.recordIn;
  const fs::path expected = recordIn == "program" ? root / "game"
                            : recordIn == "run"
                                ? root / "run"
                                : KnownFolder(FOLDERID_RoamingAppData) / "Spindropper";
  EXPECT_EQ(FolderOfName(options, "SPINDR.REC"), expected);
  EXPECT_EQ(options.makeRunFolderOnSave, recordIn == "appdata");
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsPlacesTest, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WindowsPlaces, TheSettingsAndPicturesAreInTheFoldersTheSystemNames) {
  EXPECT_EQ(SettingsFilePath(PosixEnvironment),
            KnownFolder(FOLDERID_RoamingAppData) / "Spindropper" / "spindropper.conf");
  EXPECT_EQ(PicturesFolder(PosixEnvironment), KnownFolder(FOLDERID_Pictures));
  EXPECT_NE(SettingsFileHelp().find("%APPDATA%\\Spindropper\\spindropper.conf"), std::string::npos);
  EXPECT_NE(FilesHelp().find("portable.txt"), std::string::npos);
}

TEST(WindowsPlaces, TheProgramIsTheRunningOne) {
  const fs::path program = ProgramFile(nullptr);
  EXPECT_TRUE(fs::is_regular_file(program)) << Utf8Path(program);
  EXPECT_EQ(program.filename(), "desktop_tests.exe");
}

// A folder named in three scripts and with accents, given in UTF-8 as the command line gives the
// program its arguments: the game saves its table there under that very name and reads it back.
TEST(WindowsPlaces, ARunFolderOfAnyNameKeepsTheTable) {
  TempFolder root;
  const std::string name =
      "Pontua\xC3\xA7\xC3\xA3o \xD0\x98\xD0\xB3\xD1\x80\xD0\xB0 \xE6\x97\xA5\xE6\x9C\xAC";
  const fs::path folder =
      root.Path() / std::wstring(L"Pontua\u00e7\u00e3o \u0418\u0433\u0440\u0430 \u65e5\u672c");
  ASSERT_EQ(PathFromUtf8(name), folder.filename());
  ASSERT_EQ(Utf8Path(folder.filename()), name);
  fs::create_directories(folder);

  DesktopSettings settings;
  settings.runFolder = Utf8Path(root.Path()) + "\\" + name;
  ProgramOptions options;
  ChooseFilePlaces(
      DesktopPlaceFacts(settings, PosixEnvironment, root / "spindropper.exe", root.Path()),
      options);
  EXPECT_EQ(options.runFolder, folder);
  VirtualHost host;
  std::vector<uint8_t> readBack(4);
  uint16_t error = 0;
  RunAsProgram(
      host,
      [&] {
        FileHandle record;
        FileBind(record, "SPINDR.REC");
        FileCreate(record, 4);
        FileWriteRecord(record, std::vector<uint8_t>{'A', 'N', 'A', '!'});
        FileClose(record);
        FileOpen(record, 4, FileAccess::kReadOnly);
        FileReadRecord(record, readBack);
        FileClose(record);
        error = TakeIoError();
      },
      options);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(readBack, (std::vector<uint8_t>{'A', 'N', 'A', '!'}));
  EXPECT_TRUE(fs::is_regular_file(folder / "SPINDR.REC"));
}

}  // namespace
