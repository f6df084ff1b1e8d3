/*
 * Turns the folders FolderOfName picks into text for the player and a folder for screenshots,
 * creating nothing on disk.
 */
#include "app/desktop/desktop_places.h"

#include <system_error>

#include "game/high_scores.h"
#include "platform/host/utf8_path.h"
#include "resources/resource_file.h"

namespace fs = std::filesystem;

// A path that cannot be made absolute is shown as given; ".." is folded by spelling alone, without
// following links.
std::string PlacesText(const ProgramOptions& options, const std::string& indent) {
  auto absolute = [](const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return Utf8Path((error ? path : full).lexically_normal());
  };
  const std::string data =
      absolute(FolderOfName(options, ResourceFile::kName) / ResourceFile::kName);
  std::string record = absolute(FolderOfName(options, kRecordFileName) / kRecordFileName);
  return indent + ResourceFile::kName + " is read from " + data + "\n" + indent + kRecordFileName +
         " is kept in " + record + "\n";
}

fs::path ScreenshotFolder(const ProgramOptions& options, const Environment& environment) {
  std::error_code error;
  const fs::path dataFolder = FolderOfName(options, ResourceFile::kName);
  // Compares the folders on disk, so two spellings of one folder match; an error counts as
  // different.
  if (fs::equivalent(dataFolder, options.runFolder, error)) return options.runFolder;
  const fs::path pictures = PicturesFolder(environment);
  // Joined to an empty path, the name below would be relative to the current folder.
  if (pictures.empty()) return options.runFolder;
  return pictures / "Spindropper";
}
