// The places of the desktop program's files on Windows: the data file beside the program, the
// player's files (the high-score table, the settings file) in %APPDATA%\Spindropper, and
// screenshots in the player's Pictures folder, each folder as the system names it for this
// player (SHGetKnownFolderPath), whatever the environment says. A folder that holds the program,
// its SPINDRP.DAT and a file portable.txt keeps everything there instead: a game on a USB stick
// leaves nothing on the machine it is played on.
//
// Windows starts a program from its icon in the program's own folder, which holds the data file:
// the start folder keeps no files here, or every table would end up beside the program.

#include <string>
#include <system_error>
#include <vector>

#include "app/desktop/desktop_places.h"
#include "platform/host/utf8_path.h"
#include "platform/services/file_places.h"
#include "resources/resource_file.h"

// After the game's headers: Windows' declare a type `byte`, which a name of theirs would hide.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "Spindropper";
constexpr const char* kPortableMark = "portable.txt";

// A folder the system names for this player; empty when it names none.
fs::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  fs::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path) {
    folder = fs::path(path);
  }
  ::CoTaskMemFree(path);
  return folder;
}

// %APPDATA%\Spindropper; empty without an application data folder.
fs::path PlayersFolder() {
  const fs::path appData = KnownFolder(FOLDERID_RoamingAppData);
  return appData.empty() ? fs::path() : appData / kFolderName;
}

}  // namespace

PlaceFacts DesktopPlaceFacts(const DesktopSettings& settings, const Environment&,
                             const fs::path& program, const fs::path& startFolder) {
  PlaceFacts facts;
  facts.dataFileName = ResourceFile::kName;
  facts.programName = kFolderName;
  facts.startFolder = startFolder;
  facts.startFolderKeepsFiles = false;
  facts.runFolder = PathFromUtf8(settings.runFolder);
  const fs::path programFolder = program.parent_path();
  facts.dataFolders.push_back(programFolder);
  // A program run from its build folder takes the data file the build put beside it.
  std::error_code error;
  if (fs::exists(programFolder / "CMakeCache.txt", error)) {
    facts.dataFolders.push_back(programFolder / "run");
  }
  if (facts.runFolder.empty() &&
      FolderHoldsFile(programFolder, ResourceFile::kName, SystemFiles()) &&
      FolderHoldsFile(programFolder, kPortableMark, SystemFiles())) {
    facts.runFolder = programFolder;
  }
  facts.playerFolder = PlayersFolder();
  return facts;
}

fs::path ProgramFile(const char*) {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    if (length == 0) return {};
    if (length < name.size()) return fs::path(std::wstring(name.data(), length));
    name.resize(name.size() * 2);  // cut short: a longer name than the buffer held
  }
}

fs::path ConfigFolder(const Environment&) { return KnownFolder(FOLDERID_RoamingAppData); }

fs::path SettingsFilePath(const Environment&) {
  const fs::path folder = PlayersFolder();
  if (folder.empty()) return {};
  return folder / "spindropper.conf";
}

fs::path PicturesFolder(const Environment&) { return KnownFolder(FOLDERID_Pictures); }

std::string SettingsFileHelp() {
  return "  Every option can also be set by its environment variable, or in the settings file\n"
         "  %APPDATA%\\Spindropper\\spindropper.conf, a TOML file of lines such as\n"
         "  `window-scale = 2`, `fullscreen = true` or `run-folder = 'D:\\Games\\Spiders'`;\n";
}

std::string FilesHelp() {
  return "  - SPINDRP.DAT from the program's folder and SPINDR.REC in %APPDATA%\\Spindropper,\n"
         "    which the first save makes;\n"
         "  - with a file portable.txt beside the program and its SPINDRP.DAT, both in the\n"
         "    program's folder;\n"
         "  - with --run-folder DIR, SPINDR.REC in DIR, and SPINDRP.DAT too when DIR holds one.\n";
}
