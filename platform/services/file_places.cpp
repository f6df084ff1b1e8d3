#include "platform/services/file_places.h"

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/letter_case.h"
#include "platform/services/program.h"

namespace {

namespace fs = std::filesystem;

// The player's own data folder: the one the system named, else $XDG_DATA_HOME/NAME when that is
// an absolute path, as the XDG rules ask, else ~/.local/share/NAME; empty without a home.
fs::path PlayerDataFolder(const PlaceFacts& facts) {
  if (!facts.playerFolder.empty()) return facts.playerFolder;
  if (!facts.xdgDataHome.empty() && fs::path(facts.xdgDataHome).is_absolute()) {
    return fs::path(facts.xdgDataHome) / facts.programName;
  }
  if (facts.home.empty()) return {};
  return fs::path(facts.home) / ".local" / "share" / facts.programName;
}

// The installed data folder: the first that holds the data file, else the first looked in (the
// game then reports the missing file as it always did).
fs::path InstalledDataFolder(const PlaceFacts& facts, HostFileSystem& disk) {
  for (const fs::path& folder : facts.dataFolders) {
    if (FolderHoldsFile(folder, facts.dataFileName, disk)) return folder;
  }
  return facts.dataFolders.empty() ? facts.startFolder : facts.dataFolders.front();
}

}  // namespace

bool FolderHoldsFile(const fs::path& folder, std::string_view name, HostFileSystem& disk) {
  std::vector<std::string> names;
  if (disk.ListFolder(folder.empty() ? fs::path(".") : folder, names) != 0) return false;
  for (const std::string& entry : names) {
    HostFileInfo info;
    if (SameIgnoringCase(entry, name) && disk.Status(folder / entry, info) == 0 &&
        info.kind == HostFileInfo::Kind::kFile) {
      return true;
    }
  }
  return false;
}

void ChooseFilePlaces(const PlaceFacts& facts, ProgramOptions& options, HostFileSystem& disk) {
  options.namedPlaces.clear();
  options.makeRunFolderOnSave = false;
  if (!facts.runFolder.empty()) {
    options.runFolder = facts.runFolder;
    if (!FolderHoldsFile(facts.runFolder, facts.dataFileName, disk)) {
      options.namedPlaces.push_back({facts.dataFileName, InstalledDataFolder(facts, disk)});
    }
    return;
  }
  if (facts.startFolderKeepsFiles && FolderHoldsFile(facts.startFolder, facts.dataFileName, disk)) {
    options.runFolder = facts.startFolder;
    return;
  }
  options.namedPlaces.push_back({facts.dataFileName, InstalledDataFolder(facts, disk)});
  const fs::path playerFolder = PlayerDataFolder(facts);
  // Without a home there is no better place for the player's files than where the game started.
  options.runFolder = playerFolder.empty() ? facts.startFolder : playerFolder;
  options.makeRunFolderOnSave = !playerFolder.empty();
}

fs::path FolderOfName(const ProgramOptions& options, std::string_view dosName) {
  for (const NamedPlace& place : options.namedPlaces) {
    if (SameIgnoringCase(place.name, dosName)) return place.folder;
  }
  return options.runFolder;
}

int PrepareFolderForNewFile(const ProgramOptions& options, std::string_view dosName,
                            HostFileSystem& disk, fs::path& failedFolder) {
  if (!options.makeRunFolderOnSave) return 0;
  for (const NamedPlace& place : options.namedPlaces) {
    if (SameIgnoringCase(place.name, dosName)) return 0;
  }
  HostFileInfo info;
  if (disk.Status(options.runFolder, info) == 0) return 0;
  // Each missing folder from the top down, so that every one made gets the mode. The first that
  // cannot be made ends it: the ones below it cannot be made either.
  fs::path made;
  for (const fs::path& part : options.runFolder) {
    made /= part;
    if (disk.Status(made, info) == 0) continue;
    const int error = disk.CreateFolder(made, 0700);
    // Made meanwhile by someone else is as good as made here.
    if (error != 0 && error != EEXIST) {
      failedFolder = made;
      return error;
    }
  }
  return 0;
}
