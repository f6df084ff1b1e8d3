// What the outbox asks of a POSIX system (outbox_system.h): a replay being sent locked with
// flock, a file known again by its device and inode, a rename made to last by flushing its
// folder.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "replay/world/outbox.h"
#include "replay/world/outbox_system.h"
#include "replay/world/world_client.h"

namespace fs = std::filesystem;

namespace {

std::string SystemError(const fs::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

// Writes all the bytes, going on after a short write.
int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      // A signal came before anything was written, so the same bytes are tried again.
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
  // errno is saved before the close, which may overwrite it.
  const int result = ::fsync(descriptor) == 0 ? 0 : errno;
  ::close(descriptor);
  return result;
}

}  // namespace

namespace outbox_system {

std::optional<std::string> MakeOneFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return SystemError(folder, errno);
  return std::nullopt;
}

std::optional<std::string> WriteWhole(const fs::path& target, const fs::path& fresh,
                                      std::string_view bytes) {
  // O_TRUNC empties a leftover of the same name, O_NOFOLLOW refuses a symbolic link in its place,
  // and 0600 lets only the player read it.
  const int descriptor =
      ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return SystemError(fresh, errno);
  int error = WriteAll(descriptor, bytes);
  // The bytes must be on disk before the rename. Otherwise a power cut could leave the new name on
  // missing contents with the earlier replay already gone.
  if (error == 0 && ::fsync(descriptor) != 0) error = errno;
  // The file is closed even after a failure, but the first error is the one reported.
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(fresh.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(fresh.c_str());
    return SystemError(target, error);
  }
  if (const int synced = SyncFolder(target.parent_path()); synced != 0) {
    return SystemError(target.parent_path(), synced);
  }
  return std::nullopt;
}

void Append(const fs::path& file, std::string_view line) {
  // O_APPEND puts each write at the file's current end, so programs sharing the outbox don't write
  // over each other's lines.
  const int descriptor =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return;
  WriteAll(descriptor, line);
  ::close(descriptor);
}

bool Remove(const fs::path& path) {
  // The replay may still be open and locked here: POSIX removes only the name, and the descriptor
  // stays good until it is closed.
  if (::unlink(path.c_str()) != 0) return false;
  SyncFolder(path.parent_path());
  return true;
}

bool MoveOver(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolder(from.parent_path());
  return true;
}

unsigned long ThisProcess() { return static_cast<unsigned long>(::getpid()); }

// Signal 0 delivers nothing; kill only checks the process number.
bool ProcessRuns(unsigned long process) { return ::kill(pid_t(process), 0) == 0; }

void Close(int descriptor) { ::close(descriptor); }

}  // namespace outbox_system

bool Outbox::OpenLocked(Taken& taken, std::string* problem) const {
  // Stored in `taken` at once, so the early returns below can leave the closing to its destructor.
  taken.descriptor_ = ::open(taken.path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (taken.descriptor_ < 0) {
    // A missing file is no problem to report: the replay may have been sent since Waiting listed
    // it.
    if (problem && errno != ENOENT) *problem = SystemError(taken.path_, errno);
    return false;
  }
  // LOCK_NB gives up at once instead of waiting for the other program's transfer. The lock goes
  // when the descriptor is closed, a killed program's too.
  if (::flock(taken.descriptor_, LOCK_EX | LOCK_NB) != 0) return false;  // being sent
  struct stat info {};
  if (::fstat(taken.descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Both numbers must be set before StillTheSame below, which compares the path against them.
  taken.device_ = uint64_t(info.st_dev);
  taken.inode_ = uint64_t(info.st_ino);
  // Taken out, or replaced by a newer replay, while this program waited for the lock.
  if (!StillTheSame(taken)) return false;
  // Checked before the resize, so an oversized file costs no memory.
  if (uint64_t(info.st_size) > kLongestWorldReplayBytes) {
    if (problem) *problem = taken.path_.string() + ": larger than a replay can be";
    return false;
  }
  taken.replay_.resize(std::size_t(info.st_size));
  std::size_t done = 0;
  while (done < taken.replay_.size()) {
    const ssize_t read =
        ::read(taken.descriptor_, taken.replay_.data() + done, taken.replay_.size() - done);
    if (read < 0 && errno == EINTR) continue;
    // A read of 0 means the file got shorter than fstat said. That sets no errno, so EIO is
    // reported.
    if (read <= 0) {
      if (problem) *problem = SystemError(taken.path_, read < 0 ? errno : EIO);
      return false;
    }
    done += std::size_t(read);
  }
  return true;
}

// While the taken file is open its inode can't be given to another, so equal numbers mean the same
// file. A path that is gone counts as changed.
bool Outbox::StillTheSame(const Taken& taken) const {
  struct stat info {};
  return ::lstat(taken.path_.c_str(), &info) == 0 && uint64_t(info.st_dev) == taken.device_ &&
         uint64_t(info.st_ino) == taken.inode_;
}
