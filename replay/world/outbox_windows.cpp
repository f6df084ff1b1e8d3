// What the outbox asks of Windows (outbox_system.h): a replay being sent locked by a lock file of
// its own where POSIX systems take flock, a file known again by its volume and file index where
// they take its device and inode, a rename made to last by MOVEFILE_WRITE_THROUGH where they
// flush the folder.

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <system_error>

#include "platform/host/utf8_path.h"
#include "replay/world/outbox.h"
#include "replay/world/outbox_system.h"
#include "replay/world/world_client.h"

// After the game's headers: Windows' declare a type `byte`, which a name of theirs would hide.
// clang-format off
#include <windows.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

// The path and the system's words for its last failure.
std::string SystemError(const fs::path& path, DWORD error = ::GetLastError()) {
  return Utf8Path(path) + ": " + std::system_category().message(int(error));
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLasting = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// The file's volume and index, which name it whatever its path.
bool IdentityOf(HANDLE file, uint64_t& volume, uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION about{};
  if (!::GetFileInformationByHandle(file, &about)) return false;
  volume = about.dwVolumeSerialNumber;
  index = (uint64_t(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  return true;
}

}  // namespace

namespace outbox_system {

// In the player's own folders, a new folder is the player's alone.
std::optional<std::string> MakeOneFolder(const fs::path& folder) {
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return SystemError(folder);
  }
  return std::nullopt;
}

std::optional<std::string> WriteWhole(const fs::path& target, const fs::path& fresh,
                                      std::string_view bytes) {
  const HANDLE file = ::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError(fresh);
  bool written = WriteAll(file, bytes) && ::FlushFileBuffers(file);
  DWORD error = written ? 0 : ::GetLastError();
  if (!::CloseHandle(file) && written) {
    written = false;
    error = ::GetLastError();
  }
  if (written && !::MoveFileExW(fresh.c_str(), target.c_str(), kLasting)) {
    written = false;
    error = ::GetLastError();
  }
  if (!written) {
    ::DeleteFileW(fresh.c_str());
    return SystemError(target, error);
  }
  return std::nullopt;
}

void Append(const fs::path& path, std::string_view line) {
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  WriteAll(file, line);
  ::CloseHandle(file);
}

bool Remove(const fs::path& path) { return ::DeleteFileW(path.c_str()) != 0; }

bool MoveOver(const fs::path& from, const fs::path& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), kLasting) != 0;
}

unsigned long ThisProcess() { return ::GetCurrentProcessId(); }

bool ProcessRuns(unsigned long process) {
  const HANDLE running = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(process));
  if (!running) return false;
  const bool alive = ::WaitForSingleObject(running, 0) == WAIT_TIMEOUT;
  ::CloseHandle(running);
  return alive;
}

void Close(int descriptor) { ::_close(descriptor); }

}  // namespace outbox_system

bool Outbox::OpenLocked(Taken& taken, std::string* problem) const {
  // The lock is a file of its own beside the replay, open for this program alone and gone with
  // the last handle of it, a killed program's too: the replay itself stays closed, so that a
  // newer replay of the run may take its place meanwhile, as on the other systems (Windows puts
  // no file in the place of one that is open).
  fs::path lockPath = taken.path_;
  lockPath += ".lock";
  const HANDLE lock =
      ::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) return false;  // being sent, or no outbox
  // The C run-time's number for the lock, which the taken replay keeps and closes.
  taken.descriptor_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(lock), _O_RDWR);
  if (taken.descriptor_ < 0) {
    ::CloseHandle(lock);
    return false;
  }
  const HANDLE file = ::CreateFileW(taken.path_.c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (problem && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      *problem = SystemError(taken.path_, error);
    }
    return false;
  }
  bool read = IdentityOf(file, taken.device_, taken.inode_);
  LARGE_INTEGER size{};
  read = read && ::GetFileSizeEx(file, &size);
  if (read && uint64_t(size.QuadPart) > kLongestWorldReplayBytes) {
    if (problem) *problem = Utf8Path(taken.path_) + ": larger than a replay can be";
    ::CloseHandle(file);
    return false;
  }
  if (read) taken.replay_.resize(std::size_t(size.QuadPart));
  std::size_t done = 0;
  while (read && done < taken.replay_.size()) {
    DWORD got = 0;
    read = ::ReadFile(file, taken.replay_.data() + done, DWORD(taken.replay_.size() - done), &got,
                      nullptr) &&
           got > 0;
    done += got;
  }
  if (!read && problem) *problem = SystemError(taken.path_);
  ::CloseHandle(file);
  return read;
}

bool Outbox::StillTheSame(const Taken& taken) const {
  const HANDLE file = ::CreateFileW(taken.path_.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  uint64_t volume = 0, index = 0;
  const bool known = IdentityOf(file, volume, index);
  ::CloseHandle(file);
  return known && volume == taken.device_ && index == taken.inode_;
}
