/*
 * Finds the data file and the verifier from the place of the running executable, falling back on
 * the working folder when /proc/self/exe cannot be read, and loads whole files for the caller.
 */
#include "server/program_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path(".") : self.parent_path();
}

fs::path DefaultDataFile() {
  const fs::path folder = ProgramFolder();
  std::error_code error;
  for (const fs::path& candidate :
       {folder / "run" / "SPINDRP.DAT", folder / SPINDROPPER_DATA_FROM_PROGRAM / "SPINDRP.DAT"}) {
    // With the error_code overload a missing or unreachable candidate counts as no match instead
    // of throwing.
    if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal();
  }
  return SPINDROPPER_BUILD_DATA_FILE;
}

fs::path DefaultVerifier() { return ProgramFolder() / "spindropper-verify"; }

std::vector<uint8_t> ReadWholeFile(const fs::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.string() + ": " + std::strerror(errno);
    return {};
  }
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    *error = "cannot read " + path.string();
    return {};
  }
  // An empty file returns no bytes either, so callers tell failure by this string alone.
  error->clear();
  return bytes;
}
