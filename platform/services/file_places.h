#pragma once
// Where the program's DOS files live on the host. The program sees one current directory; on the
// host its files may lie in more than one folder: the run folder stands for the current
// directory, and a name may be kept in a folder of its own instead (an installed, read-only data
// file beside a player's own files).
//
// The rule a desktop program follows, for its data file D:
//   - given a run folder: every file there, but D from the installed data folder when the run
//     folder does not hold one;
//   - started in a folder that holds D: every file there, as the program always did (not on
//     Windows, which starts a program from its icon in the program's own folder);
//   - otherwise: D from the installed data folder, and every other file in the player's data
//     folder ($XDG_DATA_HOME/NAME, by default ~/.local/share/NAME; on Windows the one the system
//     names, %APPDATA%\NAME), made by the first save (or, with no home at all, in the start
//     folder).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/host_files.h"

struct ProgramOptions;

// A DOS name kept outside the run folder, matched ignoring case.
struct NamedPlace {
  std::string name;
  std::filesystem::path folder;
};

// What the rule looks at.
struct PlaceFacts {
  std::string dataFileName;                        // "SPINDRP.DAT"
  std::string programName;                         // "spindropper": the player's data folder
  std::filesystem::path startFolder;               // where the program was started
  std::filesystem::path runFolder;                 // the player's choice; empty when none
  std::vector<std::filesystem::path> dataFolders;  // where an install keeps the data file, in
                                                   // the order looked in
  std::string xdgDataHome;                         // $XDG_DATA_HOME, empty when unset
  std::string home;                                // $HOME, empty when unset
  // The player's data folder where the system names it outright (Windows); empty: the XDG one.
  std::filesystem::path playerFolder;
  // Whether a start folder that holds D keeps every file.
  bool startFolderKeepsFiles = true;
};

// Sets the options' run folder and named places by the rule above, looking at the folders on the
// disk given.
void ChooseFilePlaces(const PlaceFacts& facts, ProgramOptions& options,
                      HostFileSystem& disk = SystemFiles());

// The host folder a DOS name (a plain file name, as the game uses) is looked up in.
std::filesystem::path FolderOfName(const ProgramOptions& options, std::string_view dosName);

// Before a file of the name is made in the run folder: makes that folder, and the folders above
// it, when the options ask for that and it is missing. New folders are the player's alone (mode
// 0700), as the XDG rules ask. Returns 0, or the host's error for the folder that could not be
// made, which `failedFolder` then names.
int PrepareFolderForNewFile(const ProgramOptions& options, std::string_view dosName,
                            HostFileSystem& disk, std::filesystem::path& failedFolder);

// Whether `folder` holds a file of the name, its case ignored.
bool FolderHoldsFile(const std::filesystem::path& folder, std::string_view name,
                     HostFileSystem& disk);
