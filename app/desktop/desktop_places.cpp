#include "app/desktop/desktop_places.h"

#include <system_error>

#include "resources/resource_file.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordFileName = "SPINDR.REC";

}  // namespace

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
  facts.xdgDataHome = environment("XDG_DATA_HOME").value_or("");
  facts.home = environment("HOME").value_or("");
  return facts;
}

fs::path ProgramFile(const char* argument0) {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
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
