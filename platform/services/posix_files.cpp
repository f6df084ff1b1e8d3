// The host's file system through the C library.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>

#include "platform/services/host_files.h"

namespace {

// Kind kLink can only come out of an lstat result: stat has already followed the link, so Status
// reports the target's kind instead.
HostFileInfo InfoOf(const struct stat& status) {
  HostFileInfo info;
  if (S_ISREG(status.st_mode)) {
    info.kind = HostFileInfo::Kind::kFile;
  } else if (S_ISDIR(status.st_mode)) {
    info.kind = HostFileInfo::Kind::kFolder;
  } else if (S_ISLNK(status.st_mode)) {
    info.kind = HostFileInfo::Kind::kLink;
  } else {
    info.kind = HostFileInfo::Kind::kOther;
  }
  // Drops the file type bits but keeps set-user-ID, set-group-ID and sticky: 0100644 becomes 0644,
  // 0104755 becomes 04755.
  info.mode = uint32_t(status.st_mode & 07777);
  info.owner = uint32_t(status.st_uid);
  info.group = uint32_t(status.st_gid);
  info.sizeBytes = status.st_size > 0 ? uint64_t(status.st_size) : 0;
  return info;
}

// A bare name such as "SPINDR.REC" has an empty parent path, which opendir and open would refuse
// with ENOENT. The pointer belongs to the argument, so it must be used while that path lives.
const char* Folder(const std::filesystem::path& folder) {
  return folder.empty() ? "." : folder.c_str();
}

// Holds no state of its own: descriptors are the system's, and each failing call's errno is
// returned before another call can overwrite it.
class PosixFileSystem final : public HostFileSystem {
 public:
  int Status(const std::filesystem::path& path, HostFileInfo& info) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return errno;
    info = InfoOf(status);
    return 0;
  }

  int LinkStatus(const std::filesystem::path& path, HostFileInfo& info) override {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno;
    info = InfoOf(status);
    return 0;
  }

  int ReadLink(const std::filesystem::path& path, std::filesystem::path& target) override {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0) return errno;
    // readlink cuts a long target short without an error, so a completely filled buffer may be an
    // incomplete target.
    if (std::size_t(length) == sizeof buffer) return ENAMETOOLONG;
    target = std::string(buffer, std::size_t(length));
    return 0;
  }

  int ListFolder(const std::filesystem::path& folder, std::vector<std::string>& names) override {
    names.clear();
    DIR* directory = ::opendir(Folder(folder));
    if (!directory) return errno;
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
    return 0;
  }

  int Open(const std::filesystem::path& path, HostOpenMode mode, int& file) override {
    const int flags = (mode == HostOpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    file = ::open(path.c_str(), flags);
    return file < 0 ? errno : 0;
  }

  int Create(const std::filesystem::path& path, const HostFileInfo* like, int& file) override {
    // Made for its owner alone until its mode is set, so that no one else can open it meanwhile.
    file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL has refused whatever was already there, so nothing needs removing on this way out.
    if (file < 0) return errno;
    mode_t mode = 0;
    if (like) {
      mode = mode_t(like->mode);
      // Only the owner of both or root may keep the owner; anyone else keeps their own.
      if (::fchown(file, uid_t(like->owner), gid_t(like->group)) != 0) {
        // These bits would otherwise lend the rights of a different owner or group: 04755 becomes
        // 0755. The mode is set after fchown because changing the owner may clear them.
        mode &= ~mode_t(S_ISUID | S_ISGID);
      }
    } else {
      // The mask can only be read by setting it, hence the second call that puts it back. With 022
      // the mode becomes 0644; with 0777 only the 0600 remains.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      // The owner always keeps reading and writing what the program made, or its next save would
      // be refused as read-only. (Emscripten's C library answers every umask with 0777.)
      mode = (0666 & ~mask) | 0600;
    }
    if (::fchmod(file, mode) != 0) {
      // Kept first, since close and unlink may change errno. The caller gets no usable descriptor
      // and no empty file stays behind.
      const int error = errno;
      ::close(file);
      ::unlink(path.c_str());
      return error;
    }
    return 0;
  }

  int Read(int file, std::span<uint8_t> to, std::size_t& done) override {
    done = 0;
    for (;;) {
      const ssize_t got = ::read(file, to.data(), to.size());
      if (got >= 0) {
        done = std::size_t(got);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

  // Only an interrupted call is repeated. A short write returns 0 with a smaller `done`, so the
  // caller must pass the rest again.
  int Write(int file, std::span<const uint8_t> from, std::size_t& done) override {
    done = 0;
    for (;;) {
      const ssize_t put = ::write(file, from.data(), from.size());
      if (put >= 0) {
        done = std::size_t(put);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

  int Seek(int file, uint64_t byte) override {
    // off_t is signed, so a larger value would turn negative in the cast. An offset past the end
    // is accepted, and a read there gets 0 bytes.
    if (byte > uint64_t(std::numeric_limits<off_t>::max())) return EINVAL;
    return ::lseek(file, off_t(byte), SEEK_SET) < 0 ? errno : 0;
  }

  int Position(int file, uint64_t& byte) override {
    const off_t at = ::lseek(file, 0, SEEK_CUR);
    if (at < 0) return errno;
    byte = uint64_t(at);
    return 0;
  }

  int Size(int file, uint64_t& bytes) override {
    struct stat status {};
    // Asks the descriptor, not a name, so it still works after a rename and leaves the position
    // alone.
    if (::fstat(file, &status) != 0) return errno;
    bytes = status.st_size > 0 ? uint64_t(status.st_size) : 0;
    return 0;
  }

  int Sync(int file) override {
    while (::fsync(file) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  // Not retried on EINTR: the descriptor is gone either way on Linux.
  int Close(int file) override { return ::close(file) != 0 ? errno : 0; }

  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Works only within one file system (EXDEV otherwise), so a new file has to be written on the
    // same one as the file it replaces.
    return ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
  }

  int Remove(const std::filesystem::path& path) override {
    return ::unlink(path.c_str()) != 0 ? errno : 0;
  }

  int SyncFolder(const std::filesystem::path& folder) override {
    const int descriptor = ::open(Folder(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    const int error = Sync(descriptor);
    ::close(descriptor);
    return error;
  }

  int CreateFolder(const std::filesystem::path& path, uint32_t mode) override {
    // Unlike in Create, the umask still applies: 0777 under 022 makes 0755.
    return ::mkdir(path.c_str(), mode_t(mode)) != 0 ? errno : 0;
  }
};

}  // namespace

HostFileSystem& SystemFiles() {
  static PosixFileSystem files;
  return files;
}
