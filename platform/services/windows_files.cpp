// The host's file system through Windows' own calls, with names in UTF-16 throughout, so that a
// folder with accents or in any script works. Each failure is given as the C library's error
// number of the same meaning, so that the DOS files map it as they do on every other host.
//
// A save ends in MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH: the new
// file takes the old one's name in one step, and the call returns only when the rename is on the
// disk. (ReplaceFileW would keep the old file's security settings too, but one of its failures
// leaves the old file gone and the new one still under its temporary name, which the next start
// removes as a killed save's leftover: the whole table lost.)

#include <windows.h>
#include <winioctl.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/services/host_files.h"

namespace {

namespace fs = std::filesystem;

// The C library's error number for Windows' error code, by what the DOS files make of it: a
// missing file or folder (ENOENT, which they tell apart by looking at the folder), a name that
// cannot be (3, as DOS gave), too many open files, a full disk, and access refused.
int ErrorNumberOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED: return EACCES;
    case ERROR_INVALID_HANDLE: return EBADF;
    default: return EIO;
  }
}

int LastError() { return ErrorNumberOf(::GetLastError()); }

// The error of a call on a path: where Windows finds no path, a file on the way that is no folder
// says so (ENOTDIR), as a POSIX system does, and the player is told that rather than that nothing
// is there.
int PathError(const fs::path& path) {
  const DWORD error = ::GetLastError();
  if (error != ERROR_PATH_NOT_FOUND && error != ERROR_DIRECTORY) return ErrorNumberOf(error);
  for (fs::path above = path.parent_path(); !above.empty() && above != above.root_path();
       above = above.parent_path()) {
    const DWORD attributes = ::GetFileAttributesW(above.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ENOENT : ENOTDIR;
  }
  return ENOENT;
}

// The folder of a path as Windows takes it: the current one for an empty path.
std::wstring Folder(const fs::path& folder) { return folder.empty() ? L"." : folder.wstring(); }

std::string Utf8Of(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(std::size_t(length - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  return text;
}

// What the attributes say: a folder, a file or, for a symbolic link (a reparse point of that
// kind; others, such as a cloud drive's placeholders, are the files they stand for), a link.
HostFileInfo InfoOf(DWORD attributes, uint64_t sizeBytes, bool isLink) {
  HostFileInfo info;
  if (isLink) {
    info.kind = HostFileInfo::Kind::kLink;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.kind = HostFileInfo::Kind::kFolder;
  } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
    info.kind = HostFileInfo::Kind::kOther;
  } else {
    info.kind = HostFileInfo::Kind::kFile;
  }
  // Windows' read-only attribute is the only permission the DOS files look at.
  info.mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  if (info.kind == HostFileInfo::Kind::kFolder) info.mode |= 0111;
  info.sizeBytes = info.kind == HostFileInfo::Kind::kFile ? sizeBytes : 0;
  return info;
}

// A symbolic link's reparse data, as the file system keeps it (the layout of Windows' own
// REPARSE_DATA_BUFFER for a link, which mingw-w64 declares only for drivers).
struct SymbolicLinkData {
  ULONG reparseTag;
  USHORT dataLength;
  USHORT reserved;
  USHORT substituteNameOffset;
  USHORT substituteNameLength;
  USHORT printNameOffset;
  USHORT printNameLength;
  ULONG flags;
  WCHAR pathBuffer[1];
};
constexpr ULONG kRelativeLink = 1;  // SYMLINK_FLAG_RELATIVE

class WindowsFileSystem final : public HostFileSystem {
 public:
  int Status(const fs::path& path, HostFileInfo& info) override {
    // Opened for its attributes alone, which follows links to what they name; a folder opens
    // only with backup semantics.
    const HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return PathError(path);
    BY_HANDLE_FILE_INFORMATION about{};
    const bool known = ::GetFileInformationByHandle(handle, &about) != 0;
    const int error = known ? 0 : LastError();
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    if (!known) return error;
    const uint64_t size = (uint64_t(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    info = InfoOf(about.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_REPARSE_POINT), size, false);
    if (type != FILE_TYPE_DISK) info.kind = HostFileInfo::Kind::kOther;
    return 0;
  }

  int LinkStatus(const fs::path& path, HostFileInfo& info) override {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      // A drive's root, or a name with wild cards, is no entry of a folder: look at it itself.
      return Status(path, info);
    }
    ::FindClose(search);
    const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                        found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
    const uint64_t size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    info = InfoOf(found.dwFileAttributes, size, isLink);
    return 0;
  }

  int ReadLink(const fs::path& path, fs::path& target) override {
    const HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    alignas(ULONG) BYTE buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD got = 0;
    const bool read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer,
                                        sizeof buffer, &got, nullptr) != 0;
    const int error = read ? 0 : LastError();
    ::CloseHandle(handle);
    if (!read) return error == EIO ? EINVAL : error;
    const auto* link = reinterpret_cast<const SymbolicLinkData*>(buffer);
    constexpr std::size_t kHeaderBytes = offsetof(SymbolicLinkData, pathBuffer);
    if (got < kHeaderBytes || link->reparseTag != IO_REPARSE_TAG_SYMLINK) return EINVAL;
    // The name as the player gave it, or failing that the system's own ("\??\C:\...").
    USHORT offset = link->printNameOffset;
    USHORT length = link->printNameLength;
    if (length == 0) {
      offset = link->substituteNameOffset;
      length = link->substituteNameLength;
    }
    if (kHeaderBytes + std::size_t(offset) + length > got) return EINVAL;
    std::wstring name(link->pathBuffer + offset / sizeof(WCHAR), length / sizeof(WCHAR));
    if (name.rfind(L"\\??\\", 0) == 0) name.erase(0, 4);
    target = fs::path(name);
    return 0;
  }

  int ListFolder(const fs::path& folder, std::vector<std::string>& names) override {
    names.clear();
    const std::wstring pattern = Folder(folder) + L"\\*";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      // A folder with nothing in it, not even "." (a drive's root).
      return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : PathError(folder / "*");
    }
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf8Of(found.cFileName));
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : ErrorNumberOf(error);
  }

  int Open(const fs::path& path, HostOpenMode mode, int& file) override {
    const DWORD access = mode == HostOpenMode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // Shared for deleting too, so that a save may put its new file in the place of an open one,
    // as on every other host.
    return Keep(
        ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
        path, file);
  }

  // A new file gets the security settings of its folder, which in the player's own folders are
  // the player's; `like` has nothing more to give on Windows (a read-only file is never
  // replaced).
  int Create(const fs::path& path, const HostFileInfo*, int& file) override {
    return Keep(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                path, file);
  }

  int Read(int file, std::span<uint8_t> to, std::size_t& done) override {
    done = 0;
    const HANDLE handle = HandleOf(file);
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    DWORD got = 0;
    if (!::ReadFile(handle, to.data(), Chunk(to.size()), &got, nullptr)) return LastError();
    done = got;
    return 0;
  }

  int Write(int file, std::span<const uint8_t> from, std::size_t& done) override {
    done = 0;
    const HANDLE handle = HandleOf(file);
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    DWORD put = 0;
    if (!::WriteFile(handle, from.data(), Chunk(from.size()), &put, nullptr)) return LastError();
    done = put;
    return 0;
  }

  int Seek(int file, uint64_t byte) override {
    const HANDLE handle = HandleOf(file);
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    if (byte > uint64_t(INT64_MAX)) return EINVAL;
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(byte);
    return ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) ? 0 : LastError();
  }

  int Position(int file, uint64_t& byte) override {
    const HANDLE handle = HandleOf(file);
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT)) return LastError();
    byte = uint64_t(at.QuadPart);
    return 0;
  }

  int Size(int file, uint64_t& bytes) override {
    const HANDLE handle = HandleOf(file);
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size)) return LastError();
    bytes = uint64_t(size.QuadPart);
    return 0;
  }

  int Sync(int file) override {
    const HANDLE handle = HandleOf(file);
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    return ::FlushFileBuffers(handle) ? 0 : LastError();
  }

  int Close(int file) override {
    HANDLE handle = INVALID_HANDLE_VALUE;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      const auto open = open_.find(file);
      if (open == open_.end()) return EBADF;
      handle = open->second;
      open_.erase(open);
    }
    return ::CloseHandle(handle) ? 0 : LastError();
  }

  int Rename(const fs::path& from, const fs::path& to) override {
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : PathError(to);
  }

  int Remove(const fs::path& path) override {
    return ::DeleteFileW(path.c_str()) ? 0 : PathError(path);
  }

  // Nothing to do: the rename that needs the folder's entries on the disk was written through.
  int SyncFolder(const fs::path&) override { return 0; }

  // The folder gets the security settings of the one it is in; the permission bits are POSIX's.
  int CreateFolder(const fs::path& path, uint32_t) override {
    return ::CreateDirectoryW(path.c_str(), nullptr) ? 0 : PathError(path);
  }

 private:
  // At most a gigabyte a call: the system's calls count in 32 bits.
  static DWORD Chunk(std::size_t bytes) { return DWORD(std::min<std::size_t>(bytes, 1u << 30)); }

  int Keep(HANDLE handle, const fs::path& path, int& file) {
    if (handle == INVALID_HANDLE_VALUE) return PathError(path);
    const std::lock_guard<std::mutex> lock(mutex_);
    file = next_++;
    open_[file] = handle;
    return 0;
  }

  HANDLE HandleOf(int file) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto open = open_.find(file);
    return open == open_.end() ? INVALID_HANDLE_VALUE : open->second;
  }

  std::mutex mutex_;
  std::map<int, HANDLE> open_;
  int next_ = 3;  // the numbers of the files the program opened, as a POSIX system counts
};

}  // namespace

HostFileSystem& SystemFiles() {
  static WindowsFileSystem files;
  return files;
}
