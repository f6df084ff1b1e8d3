#include "replay/world/outbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "replay/replay_format.h"
#include "replay/world/world_client.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".replay";
constexpr const char* kNewInfix = ".new-";

bool IsRunKey(std::string_view key) {
  return key.size() == 16 && key.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string SystemError(const fs::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

// Writes all the bytes, going on after a short write.
int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(std::size_t(written));
  }
  return 0;
}

int SyncFolder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  const int result = ::fsync(descriptor) == 0 ? 0 : errno;
  ::close(descriptor);
  return result;
}

// Makes the folder and those it is in, readable by the player alone.
std::optional<std::string> MakeFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return std::nullopt;
  if (!folder.parent_path().empty() && folder.parent_path() != folder) {
    if (auto problem = MakeFolder(folder.parent_path())) return problem;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return SystemError(folder, errno);
  if (!fs::is_directory(folder, error)) return folder.string() + ": is not a folder";
  return std::nullopt;
}

// A file written anew in one step: beside the target, flushed, renamed over it, the folder
// flushed. Nothing of it is left when a step fails.
std::optional<std::string> WriteWhole(const fs::path& target, std::string_view bytes) {
  const fs::path folder = target.parent_path();
  const fs::path fresh =
      folder / ("." + target.filename().string() + kNewInfix + std::to_string(::getpid()));
  const int descriptor =
      ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return SystemError(fresh, errno);
  int error = WriteAll(descriptor, bytes);
  if (error == 0 && ::fsync(descriptor) != 0) error = errno;
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(fresh.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(fresh.c_str());
    return SystemError(target, error);
  }
  if (const int synced = SyncFolder(folder); synced != 0) return SystemError(folder, synced);
  return std::nullopt;
}

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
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
    const std::string name = entry.path().filename().string();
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
  taken.descriptor_ = ::open(taken.path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (taken.descriptor_ < 0) {
    if (problem && errno != ENOENT) *problem = SystemError(taken.path_, errno);
    return std::nullopt;
  }
  if (::flock(taken.descriptor_, LOCK_EX | LOCK_NB) != 0) return std::nullopt;  // being sent
  struct stat info {};
  if (::fstat(taken.descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  taken.device_ = uint64_t(info.st_dev);
  taken.inode_ = uint64_t(info.st_ino);
  // Taken out, or replaced by a newer replay, while this program waited for the lock.
  if (!StillTheSame(taken)) return std::nullopt;
  if (uint64_t(info.st_size) > kLongestWorldReplayBytes) {
    if (problem) *problem = taken.path_.string() + ": larger than a replay can be";
    return std::nullopt;
  }
  taken.replay_.resize(std::size_t(info.st_size));
  std::size_t done = 0;
  while (done < taken.replay_.size()) {
    const ssize_t read =
        ::read(taken.descriptor_, taken.replay_.data() + done, taken.replay_.size() - done);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) {
      if (problem) *problem = SystemError(taken.path_, read < 0 ? errno : EIO);
      return std::nullopt;
    }
    done += std::size_t(read);
  }
  return taken;
}

bool Outbox::StillTheSame(const Taken& taken) const {
  struct stat info {};
  return ::lstat(taken.path_.c_str(), &info) == 0 && uint64_t(info.st_dev) == taken.device_ &&
         uint64_t(info.st_ino) == taken.inode_;
}

void Outbox::Stored(Taken& taken, std::string_view replayId) {
  if (StillTheSame(taken)) {
    ::unlink(taken.path_.c_str());
    SyncFolder(folder_);
  }
  const std::string line = NowText() + " stored as replay " +
                           (replayId.empty() ? std::string("(no id)") : std::string(replayId)) +
                           " run " + taken.runKey_ + "\n";
  const fs::path log = folder_ / "sent.log";
  const int descriptor =
      ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor >= 0) {
    WriteAll(descriptor, line);
    ::close(descriptor);
  }
}

void Outbox::Refused(Taken& taken, std::string_view reason) {
  const fs::path refused = folder_ / "refused";
  if (MakeFolder(refused)) return;
  if (WriteWhole(refused / (taken.runKey_ + ".reason"), std::string(reason) + "\n")) return;
  if (!StillTheSame(taken)) return;
  if (::rename(taken.path_.c_str(), (refused / (taken.runKey_ + kSuffix)).c_str()) == 0) {
    SyncFolder(folder_);
  }
}

void Outbox::RemoveLeftovers() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    const std::size_t infix = name.find(std::string(kSuffix) + kNewInfix);
    if (name.size() < 2 || name[0] != '.' || infix == std::string::npos) continue;
    // A write under way in a program still running is its own: only a dead one's is left over.
    const std::string pid = name.substr(infix + std::strlen(kSuffix) + std::strlen(kNewInfix));
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const long process = std::strtol(pid.c_str(), nullptr, 10);
    if (process > 0 && ::kill(pid_t(process), 0) == 0) continue;
    fs::remove(entry.path(), error);
  }
}

Outbox::Taken::~Taken() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Outbox::Taken::Taken(Taken&& other) noexcept { *this = std::move(other); }

Outbox::Taken& Outbox::Taken::operator=(Taken&& other) noexcept {
  if (this == &other) return *this;
  if (descriptor_ >= 0) ::close(descriptor_);
  runKey_ = std::move(other.runKey_);
  replay_ = std::move(other.replay_);
  path_ = std::move(other.path_);
  descriptor_ = other.descriptor_;
  device_ = other.device_;
  inode_ = other.inode_;
  other.descriptor_ = -1;
  return *this;
}
