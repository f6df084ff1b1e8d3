/*
 * Does on Windows what the system allows of the same set of functions: read-only goes through the
 * standard library's permissions, a sparse file through a file handle, and requests without a
 * counterpart answer false or nothing.
 */
#include <windows.h>
#include <winioctl.h>

#include "tests/support/file_modes.h"

void MakeReadOnly(const std::filesystem::path& path) {
  std::error_code ignored;
  // All three write bits go, so that none is left to keep the file writable.
  std::filesystem::permissions(path,
                               std::filesystem::perms::all & ~std::filesystem::perms::owner_write &
                                   ~std::filesystem::perms::group_write &
                                   ~std::filesystem::perms::others_write,
                               ignored);
}

bool MakeUnreadable(const std::filesystem::path&) { return false; }

bool MakeNamedPipe(const std::filesystem::path&) { return false; }

bool SetPermissionBits(const std::filesystem::path&, uint32_t) { return false; }

std::optional<uint32_t> PermissionBits(const std::filesystem::path&) { return std::nullopt; }

uint32_t NewFilePermissionBits() { return 0666; }

// Marked sparse before its end is set, so that Windows reserves none of its length on the disk
// (mingw-w64's off_t, which std::filesystem::resize_file takes, holds 31 bits).
bool MakeSparseFile(const std::filesystem::path& path, uint64_t sizeBytes) {
  // OPEN_ALWAYS takes the file that is there or makes a new one, and the share mode 0 keeps others
  // from opening it until the handle is closed.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = LONGLONG(sizeBytes);
  // SetEndOfFile puts the end where the file pointer stands, so the pointer has to move first.
  const bool made = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
  ::CloseHandle(file);
  return made;
}
