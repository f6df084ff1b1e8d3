/*
 * Turns the settings, the environment and the program's own location into folders for the data
 * file, the high-score table and screenshots. DesktopPlaceFacts only gathers candidates; the
 * choice among them is made elsewhere and comes back in ProgramOptions, which PlacesText and
 * ScreenshotFolder then read through FolderOfName. So those two need options already filled in.
 * Failed file lookups give a fallback or an empty path.
 */
#include "app/desktop/desktop_places.h"

#include <fstream>
#include <system_error>

#include "game/high_scores.h"
#include "resources/resource_file.h"

namespace fs = std::filesystem;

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
  if (fs::exists(programFolder / "CMakeCache.txt", error)) {
    facts.dataFolders.push_back(programFolder / "run");
  }
  // An unset variable and one set to nothing both become empty here, so the two cannot be told
  // apart later.
  facts.xdgDataHome = environment("XDG_DATA_HOME").value_or("");
  facts.home = environment("HOME").value_or("");
  return facts;
}

fs::path ProgramFile(const char* argument0) {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  // argument0 is the fallback when the link cannot be read; if it is null or cannot be resolved
  // either, the result is an empty path.
  if (error && argument0) program = fs::weakly_canonical(argument0, error);
  return program;
}

std::string PlacesText(const ProgramOptions& options, const std::string& indent) {
  auto absolute = [](const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return (error ? path : full).lexically_normal().string();
  };
  const std::string data =
      absolute(FolderOfName(options, ResourceFile::kName) / ResourceFile::kName);
  std::string record = absolute(FolderOfName(options, kRecordFileName) / kRecordFileName);
  return indent + ResourceFile::kName + " is read from " + data + "\n" + indent + kRecordFileName +
         " is kept in " + record + "\n";
}

fs::path PicturesFolder(const Environment& environment) {
  if (const std::optional<std::string> pictures = environment("XDG_PICTURES_DIR");
      pictures && fs::path(*pictures).is_absolute()) {
    return *pictures;
  }
  const std::string home = environment("HOME").value_or("");
  // Lines such as XDG_PICTURES_DIR="$HOME/Imagens": a path in quotes, absolute or from $HOME.
  if (const fs::path configFolder = ConfigFolder(environment); !configFolder.empty()) {
    std::ifstream dirs(configFolder / "user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
      // A line of just the key and its opening quote ends in a quote too. The size test rejects
      // it, as the length computed below would otherwise wrap around.
      if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
      std::string value = line.substr(key.size(), line.size() - key.size() - 1);
      if (value.rfind("$HOME", 0) == 0 && !home.empty()) {
        // With HOME=/home/ana, "$HOME/Imagens" loses its first 5 characters and becomes
        // /home/ana/Imagens.
        value = home + value.substr(5);
      }
      // A relative path or the home folder itself is passed over and the search goes on, ending at
      // ~/Pictures when no later line fits.
      if (fs::path(value).is_absolute() && fs::path(value) != fs::path(home)) return value;
    }
  }
  if (home.empty()) return {};
  return fs::path(home) / "Pictures";
}

fs::path ScreenshotFolder(const ProgramOptions& options, const Environment& environment) {
  std::error_code error;
  const fs::path dataFolder = FolderOfName(options, ResourceFile::kName);
  // Compares the folders themselves, not their spelling; an error, such as a missing folder,
  // counts as different.
  if (fs::equivalent(dataFolder, options.runFolder, error)) return options.runFolder;
  const fs::path pictures = PicturesFolder(environment);
  if (pictures.empty()) return options.runFolder;
  return pictures / "Spindropper";
}
