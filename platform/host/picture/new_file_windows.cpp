/*
 * Claims the name with CREATE_NEW and turns the system's failure codes into errno values.
 */
#include <windows.h>

#include <cerrno>

#include "platform/host/picture/new_file.h"

bool CreateNewFile(const std::filesystem::path& path, int& error) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Read straight after the failed call, before another can overwrite it; codes without a case
    // become EIO, and success leaves `error` as it was.
    switch (::GetLastError()) {
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS: error = EEXIST; break;
      case ERROR_PATH_NOT_FOUND:
      case ERROR_FILE_NOT_FOUND: error = ENOENT; break;
      case ERROR_DISK_FULL: error = ENOSPC; break;
      case ERROR_ACCESS_DENIED: error = EACCES; break;
      default: error = EIO; break;
    }
    return false;
  }
  ::CloseHandle(file);
  return true;
}
