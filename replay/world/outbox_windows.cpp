// The outbox on Windows (outbox.h): the same files and the same rules as on POSIX systems
// (outbox.cpp), through Windows' own calls. A replay being sent is locked with LockFileEx where
// the other systems take flock; a file is known again by its volume and file index where they take
// its device and inode; a write's leftover is known as a dead program's by its process id, as
// there. A taken replay is open for deleting too, so that the program that stored it may take it
// out while it is open, as it does elsewhere.

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/host/utf8_path.h"
#include "replay/replay_format.h"
#include "replay/world/outbox.h"
#include "replay/world/world_client.h"

// After the game's headers: Windows' declare a type `byte`, which a name of theirs would hide.
// clang-format off
#include <windows.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".replay";
constexpr const char* kNewInfix = ".new-";

bool IsRunKey(std::string_view key) {
  return key.size() == 16 && key.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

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

// Makes the folder and those it is in; in the player's own folders they are the player's alone.
std::optional<std::string> MakeFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return std::nullopt;
  if (!folder.parent_path().empty() && folder.parent_path() != folder) {
    if (auto problem = MakeFolder(folder.parent_path())) return problem;
  }
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return SystemError(folder);
  }
  if (!fs::is_directory(folder, error)) return Utf8Path(folder) + ": is not a folder";
  return std::nullopt;
}

// A file written anew in one step: beside the target, flushed, renamed over it with the rename
// written through. Nothing of it is left when a step fails.
std::optional<std::string> WriteWhole(const fs::path& target, std::string_view bytes) {
  const fs::path fresh = target.parent_path() / ("." + Utf8Path(target.filename()) + kNewInfix +
                                                 std::to_string(::GetCurrentProcessId()));
  const HANDLE file = ::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError(fresh);
  bool written = WriteAll(file, bytes) && ::FlushFileBuffers(file);
  DWORD error = written ? 0 : ::GetLastError();
  if (!::CloseHandle(file) && written) {
    written = false;
    error = ::GetLastError();
  }
  if (written && !::MoveFileExW(fresh.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    written = false;
    error = ::GetLastError();
  }
  if (!written) {
    ::DeleteFileW(fresh.c_str());
    return SystemError(target, error);
  }
  return std::nullopt;
}

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_s(&utc, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The file's volume and index, which name it whatever its path.
bool IdentityOf(HANDLE file, uint64_t& volume, uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION about{};
  if (!::GetFileInformationByHandle(file, &about)) return false;
  volume = about.dwVolumeSerialNumber;
  index = (uint64_t(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  return true;
}

}  // namespace

std::string RunKeyOfTicket(std::string_view ticket) {
  return HashText(Fnv1a64(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ticket.data()), ticket.size())));
}

Outbox::Outbox(fs::path folder) : folder_(std::move(folder)) {}

std::optional<std::string> Outbox::Keep(std::string_view runKey, std::string_view replay) {
  if (!IsRunKey(runKey)) return std::string("not a run's key: ") + std::string(runKey);
  if (auto problem = MakeFolder(folder_)) return problem;
  return WriteWhole(folder_ / (std::string(runKey) + kSuffix), replay);
}

std::vector<std::string> Outbox::Waiting() const {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
    const std::string name = Utf8Path(entry.path().filename());
    if (name.size() != 16 + std::strlen(kSuffix) || !name.ends_with(kSuffix)) continue;
    const std::string key = name.substr(0, 16);
    if (!IsRunKey(key) || !entry.is_regular_file(error)) continue;
    found.emplace_back(entry.last_write_time(error), key);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> keys;
  for (auto& [time, key] : found) keys.push_back(std::move(key));
  return keys;
}

std::optional<Outbox::Taken> Outbox::Take(const std::string& runKey, std::string* problem) const {
  if (problem) problem->clear();
  if (!IsRunKey(runKey)) return std::nullopt;
  Taken taken;
  taken.runKey_ = runKey;
  taken.path_ = folder_ / (runKey + kSuffix);
  const HANDLE file = ::CreateFileW(taken.path_.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (problem && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      *problem = SystemError(taken.path_, error);
    }
    return std::nullopt;
  }
  // The C run-time's number for the handle, which the taken replay keeps and closes.
  taken.descriptor_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY);
  if (taken.descriptor_ < 0) {
    ::CloseHandle(file);
    return std::nullopt;
  }
  OVERLAPPED whole{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
    return std::nullopt;  // being sent
  }
  if (!IdentityOf(file, taken.device_, taken.inode_)) return std::nullopt;
  // Taken out, or replaced by a newer replay, while this program waited for the lock.
  if (!StillTheSame(taken)) return std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return std::nullopt;
  if (uint64_t(size.QuadPart) > kLongestWorldReplayBytes) {
    if (problem) *problem = Utf8Path(taken.path_) + ": larger than a replay can be";
    return std::nullopt;
  }
  taken.replay_.resize(std::size_t(size.QuadPart));
  std::size_t done = 0;
  while (done < taken.replay_.size()) {
    DWORD read = 0;
    if (!::ReadFile(file, taken.replay_.data() + done, DWORD(taken.replay_.size() - done), &read,
                    nullptr) ||
        read == 0) {
      if (problem) *problem = SystemError(taken.path_);
      return std::nullopt;
    }
    done += read;
  }
  return taken;
}

bool Outbox::StillTheSame(const Taken& taken) const {
  const HANDLE file = ::CreateFileW(taken.path_.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  uint64_t volume = 0, index = 0;
  const bool known = IdentityOf(file, volume, index);
  ::CloseHandle(file);
  return known && volume == taken.device_ && index == taken.inode_;
}

void Outbox::Stored(Taken& taken, std::string_view replayId) {
  if (StillTheSame(taken)) ::DeleteFileW(taken.path_.c_str());
  const std::string line = NowText() + " stored as replay " +
                           (replayId.empty() ? std::string("(no id)") : std::string(replayId)) +
                           " run " + taken.runKey_ + "\n";
  const fs::path log = folder_ / "sent.log";
  const HANDLE file = ::CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    WriteAll(file, line);
    ::CloseHandle(file);
  }
}

void Outbox::Refused(Taken& taken, std::string_view reason) {
  const fs::path refused = folder_ / "refused";
  if (MakeFolder(refused)) return;
  if (WriteWhole(refused / (taken.runKey_ + ".reason"), std::string(reason) + "\n")) return;
  if (!StillTheSame(taken)) return;
  ::MoveFileExW(taken.path_.c_str(), (refused / (taken.runKey_ + kSuffix)).c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void Outbox::RemoveLeftovers() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
    const std::string name = Utf8Path(entry.path().filename());
    const std::size_t infix = name.find(std::string(kSuffix) + kNewInfix);
    if (name.size() < 2 || name[0] != '.' || infix == std::string::npos) continue;
    // A write under way in a program still running is its own: only a dead one's is left over.
    const std::string pid = name.substr(infix + std::strlen(kSuffix) + std::strlen(kNewInfix));
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const DWORD process = DWORD(std::strtoul(pid.c_str(), nullptr, 10));
    if (const HANDLE running = ::OpenProcess(SYNCHRONIZE, FALSE, process)) {
      const bool alive = ::WaitForSingleObject(running, 0) == WAIT_TIMEOUT;
      ::CloseHandle(running);
      if (alive) continue;
    }
    fs::remove(entry.path(), error);
  }
}

Outbox::Taken::~Taken() {
  if (descriptor_ >= 0) ::_close(descriptor_);
}

Outbox::Taken::Taken(Taken&& other) noexcept { *this = std::move(other); }

Outbox::Taken& Outbox::Taken::operator=(Taken&& other) noexcept {
  if (this == &other) return *this;
  if (descriptor_ >= 0) ::_close(descriptor_);
  runKey_ = std::move(other.runKey_);
  replay_ = std::move(other.replay_);
  path_ = std::move(other.path_);
  descriptor_ = other.descriptor_;
  device_ = other.device_;
  inode_ = other.inode_;
  other.descriptor_ = -1;
  return *this;
}
