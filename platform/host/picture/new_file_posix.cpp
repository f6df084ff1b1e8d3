/*
 * Claims the name with one exclusive open, then closes the descriptor at once.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/picture/new_file.h"

bool CreateNewFile(const std::filesystem::path& path, int& error) {
  // O_EXCL also refuses a symbolic link, even a dangling one.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    error = errno;
    return false;
  }
  ::close(descriptor);
  return true;
}
