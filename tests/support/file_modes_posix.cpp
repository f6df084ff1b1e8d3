/*
 * Changes and reads permissions through chmod, stat and umask, and makes named pipes and sparse
 * files; each function stands alone and keeps no state.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/file_modes.h"

void MakeReadOnly(const std::filesystem::path& path) { ::chmod(path.c_str(), 0444); }

bool MakeUnreadable(const std::filesystem::path& path) {
  return ::chmod(path.c_str(), 0) == 0 && ::geteuid() != 0;  // root reads whatever the mode says
}

bool MakeNamedPipe(const std::filesystem::path& path) {
  // The web build's emulated file system makes a plain file for mkfifo.
  return ::mkfifo(path.c_str(), 0644) == 0 && std::filesystem::is_fifo(path);
}

bool SetPermissionBits(const std::filesystem::path& path, uint32_t mode) {
  return ::chmod(path.c_str(), mode_t(mode)) == 0;
}

std::optional<uint32_t> PermissionBits(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return uint32_t(info.st_mode & 07777);
}

uint32_t NewFilePermissionBits() {
  // The system tells the mask only in exchange for a new one, so it is put back at once. A mask of
  // 022 gives 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~uint32_t(mask);
}

bool MakeSparseFile(const std::filesystem::path& path, uint64_t sizeBytes) {
  std::error_code error;
  // The file must exist already; the error code turns a failure into false instead of an
  // exception.
  std::filesystem::resize_file(path, sizeBytes, error);
  return !error;
}
