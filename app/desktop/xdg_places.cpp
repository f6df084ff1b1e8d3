// The places of the desktop program's files on Linux and the other POSIX desktops: the data file
// in the install beside the program, the player's files in the XDG folders.

#include <fstream>
#include <system_error>

#include "app/desktop/desktop_places.h"
#include "resources/resource_file.h"

namespace fs = std::filesystem;

// Folds ".." by text alone, so the folder need not exist: /usr/bin with ../share/x gives
// /usr/share/x.
fs::path InstalledDataFolderOf(const fs::path& programFolder) {
  return (programFolder / SPINDROPPER_DATA_FROM_PROGRAM).lexically_normal();
}

PlaceFacts DesktopPlaceFacts(const DesktopSettings& settings, const Environment& environment,
                             const fs::path& program, const fs::path& startFolder) {
  PlaceFacts facts;
  facts.dataFileName = ResourceFile::kName;
  facts.programName = "spindropper";
  facts.startFolder = startFolder;
  facts.runFolder = settings.runFolder;
  const fs::path programFolder = program.parent_path();
  facts.dataFolders.push_back(InstalledDataFolderOf(programFolder));
  // A program run from its build folder takes the data file the build wrote beside it.
  std::error_code error;
  // With the error code, a folder that cannot be read counts as no build folder instead of
  // throwing.
  if (fs::exists(programFolder / "CMakeCache.txt", error)) {
    facts.dataFolders.push_back(programFolder / "run");
  }
  // Unset and empty variables both become "", so users of the facts have one case to check.
  facts.xdgDataHome = environment("XDG_DATA_HOME").value_or("");
  facts.home = environment("HOME").value_or("");
  return facts;
}

fs::path ProgramFile(const char* argument0) {
  std::error_code error;
  // The kernel's link names the running program however it was started; argument0 serves only
  // where that link cannot be read. It is resolved against the current folder, so call this before
  // changing folder.
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error && argument0) program = fs::weakly_canonical(argument0, error);
  return program;
}

fs::path ConfigFolder(const Environment& environment) {
  const fs::path configHome = environment("XDG_CONFIG_HOME").value_or("");
  // An empty or relative value counts as unset, and the folder then comes from HOME.
  if (configHome.is_absolute()) return configHome;
  const std::string home = environment("HOME").value_or("");
  if (home.empty()) return {};
  return fs::path(home) / ".config";
}

fs::path SettingsFilePath(const Environment& environment) {
  const fs::path folder = ConfigFolder(environment);
  // Without this check the join would give a relative path, looked up in whatever folder is
  // current.
  if (folder.empty()) return {};
  return folder / "spindropper" / "spindropper.conf";
}

// The first usable answer wins: the environment, then user-dirs.dirs, then Pictures in the home
// folder; empty when HOME is needed but missing.
fs::path PicturesFolder(const Environment& environment) {
  if (const std::optional<std::string> pictures = environment("XDG_PICTURES_DIR");
      pictures && fs::path(*pictures).is_absolute()) {
    return *pictures;
  }
  const std::string home = environment("HOME").value_or("");
  // Lines such as XDG_PICTURES_DIR="$HOME/Imagens": a path in quotes, absolute or from $HOME.
  if (const fs::path configFolder = ConfigFolder(environment); !configFolder.empty()) {
    // A missing file just gives no lines, and the search falls through to the default.
    std::ifstream dirs(configFolder / "user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
      // The size check keeps the opening quote from also passing as the closing one, which would
      // wrap the length below.
      if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
      std::string value = line.substr(key.size(), line.size() - key.size() - 1);
      if (value.rfind("$HOME", 0) == 0 && !home.empty()) {
        // With HOME=/home/ana, "$HOME/Imagens" loses its first five characters and becomes
        // /home/ana/Imagens.
        value = home + value.substr(5);
      }
      // Without HOME, an unreplaced "$HOME/..." is not absolute and is dropped here; the home
      // folder itself is passed over too.
      if (fs::path(value).is_absolute() && fs::path(value) != fs::path(home)) return value;
    }
  }
  if (home.empty()) return {};
  return fs::path(home) / "Pictures";
}

// Repeats in words what ConfigFolder and SettingsFilePath work out; change them together.
std::string SettingsFileHelp() {
  return "  Every option can also be set by its environment variable, or in the settings file\n"
         "  $XDG_CONFIG_HOME/spindropper/spindropper.conf (by default\n"
         "  ~/.config/spindropper/spindropper.conf), a TOML file of lines such as\n"
         "  `window-scale = 2`, `fullscreen = true` or `run-folder = \"/home/ana/spiders\"`;\n";
}

// The installed folder named here must match what InstalledDataFolderOf gives.
std::string FilesHelp() {
  return "  - started in a folder that holds SPINDRP.DAT, both in that folder;\n"
         "  - otherwise SPINDRP.DAT from the installed data folder (share/spindropper beside the\n"
         "    program's folder) and SPINDR.REC in $XDG_DATA_HOME/spindropper (by default\n"
         "    ~/.local/share/spindropper), which the first save makes;\n"
         "  - with --run-folder DIR, SPINDR.REC in DIR, and SPINDRP.DAT too when DIR holds one.\n";
}
