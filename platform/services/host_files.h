#pragma once
// The host's file system as the DOS files (files.h) reach it: a handful of calls on host paths and
// descriptors, each answering 0 or the host's error number (errno), so that the DOS layer maps
// every failure the same way whichever file system is behind it.
//
//   SystemFiles()          the real one: through the C library (posix_files.cpp, also what
//                          Emscripten provides), or through Windows' own calls (windows_files.cpp)
//   MemoryFileSystem       files in memory, for the fuzzers and for tests that need a disk that
//                          fills up (memory_files.h)
//   FaultInjectingFiles    wraps either and lets a test fail, or stop the program at, a chosen
//                          step: open, create, read, write, fsync, close, rename, the folder's
//                          fsync
//
// A program picks one through ProgramOptions::fileSystem; without one it uses SystemFiles().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct HostFileInfo {
  enum class Kind : uint8_t { kFile, kFolder, kLink, kOther };
  Kind kind = Kind::kFile;
  uint32_t mode = 0;  // the permission bits, 0777 and the like
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t sizeBytes = 0;
};

enum class HostOpenMode : uint8_t { kRead, kReadWrite };

class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;

  // What is at the path, following symbolic links; LinkStatus looks at a link itself.
  virtual int Status(const std::filesystem::path& path, HostFileInfo& info) = 0;
  virtual int LinkStatus(const std::filesystem::path& path, HostFileInfo& info) = 0;
  virtual int ReadLink(const std::filesystem::path& path, std::filesystem::path& target) = 0;
  // The names in a folder, without "." and "..", in no particular order.
  virtual int ListFolder(const std::filesystem::path& folder, std::vector<std::string>& names) = 0;

  // Opens an existing file; never creates one.
  virtual int Open(const std::filesystem::path& path, HostOpenMode mode, int& file) = 0;
  // Makes a new file for writing, failing with EEXIST when anything is at the path (a link too).
  // With `like`, the new file takes that file's mode (and its owner, where the host lets it);
  // without, it gets the mode a new file of the user's gets (0666 less the umask).
  virtual int Create(const std::filesystem::path& path, const HostFileInfo* like, int& file) = 0;
  // Reads or writes up to the span's size; `done` says how many bytes went. A read at the end
  // gives 0 and done 0. Both may do less than asked without an error.
  virtual int Read(int file, std::span<uint8_t> to, std::size_t& done) = 0;
  virtual int Write(int file, std::span<const uint8_t> from, std::size_t& done) = 0;
  virtual int Seek(int file, uint64_t byte) = 0;
  virtual int Position(int file, uint64_t& byte) = 0;
  virtual int Size(int file, uint64_t& bytes) = 0;
  // Puts the file's bytes on the disk.
  virtual int Sync(int file) = 0;
  // The descriptor is released even when the close reports an error.
  virtual int Close(int file) = 0;

  // Replaces whatever is at `to` in one step (a file, or a link itself, not its target).
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int Remove(const std::filesystem::path& path) = 0;
  // Puts the folder's entries on the disk, so that a rename in it lasts.
  virtual int SyncFolder(const std::filesystem::path& folder) = 0;
  // Makes a folder with the permission bits, failing with EEXIST when anything is at the path
  // and ENOENT when the folder it would be in is missing.
  virtual int CreateFolder(const std::filesystem::path& path, uint32_t mode) = 0;
};

// The host's own file system, the one of the system the build is for. One for the process.
HostFileSystem& SystemFiles();

// Where the file of a path really is: a symbolic link is followed to its target, link by link (at
// most 40, then ELOOP), so that a file written anew and renamed over it replaces the target and
// the link stays; renamed over the link itself, the new file would take the link's place and the
// target would keep the old contents. A link to nothing names the file to make. Returns 0 or the
// host's error number.
int FollowLinks(HostFileSystem& disk, const std::filesystem::path& path,
                std::filesystem::path& followed);

// The steps a test may fail or stop at. `onNewFile` marks the steps of writing a file anew (the
// save of the record file): those on a file made by Create, its rename or removal, the fsync of
// the folder it was renamed in, and the making of a missing folder for it.
enum class FileStep : uint8_t {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kSync,
  kClose,
  kRename,
  kRemove,
  kSyncFolder,
  kCreateFolder,
};
const char* FileStepName(FileStep step);  // "open", "create", "write", "fsync", ...
std::optional<FileStep> FileStepNamed(std::string_view name);

struct FileStepCall {
  FileStep step = FileStep::kOpen;
  const std::filesystem::path& path;  // the file or folder the step is on (`from` of a rename)
  bool onNewFile = false;
};

// Passes every call to the file system it wraps: the base of a file system that watches or changes
// a few of the calls and leaves the rest as they are.
class ForwardingFileSystem : public HostFileSystem {
 public:
  explicit ForwardingFileSystem(HostFileSystem& inner) : inner_(inner) {}

  int Status(const std::filesystem::path& path, HostFileInfo& info) override {
    return inner_.Status(path, info);
  }
  int LinkStatus(const std::filesystem::path& path, HostFileInfo& info) override {
    return inner_.LinkStatus(path, info);
  }
  int ReadLink(const std::filesystem::path& path, std::filesystem::path& target) override {
    return inner_.ReadLink(path, target);
  }
  int ListFolder(const std::filesystem::path& folder, std::vector<std::string>& names) override {
    return inner_.ListFolder(folder, names);
  }
  int Open(const std::filesystem::path& path, HostOpenMode mode, int& file) override {
    return inner_.Open(path, mode, file);
  }
  int Create(const std::filesystem::path& path, const HostFileInfo* like, int& file) override {
    return inner_.Create(path, like, file);
  }
  int Read(int file, std::span<uint8_t> to, std::size_t& done) override {
    return inner_.Read(file, to, done);
  }
  int Write(int file, std::span<const uint8_t> from, std::size_t& done) override {
    return inner_.Write(file, from, done);
  }
  int Seek(int file, uint64_t byte) override { return inner_.Seek(file, byte); }
  int Position(int file, uint64_t& byte) override { return inner_.Position(file, byte); }
  int Size(int file, uint64_t& bytes) override { return inner_.Size(file, bytes); }
  int Sync(int file) override { return inner_.Sync(file); }
  int Close(int file) override { return inner_.Close(file); }
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return inner_.Rename(from, to);
  }
  int Remove(const std::filesystem::path& path) override { return inner_.Remove(path); }
  int SyncFolder(const std::filesystem::path& folder) override { return inner_.SyncFolder(folder); }
  int CreateFolder(const std::filesystem::path& path, uint32_t mode) override {
    return inner_.CreateFolder(path, mode);
  }

 private:
  HostFileSystem& inner_;
};

// Passes every call to the file system it wraps, first asking `beforeStep`: a result of 0 lets the
// step run; any other number fails it with that error number without running it, except a close,
// which still releases the descriptor. The hook may also end the process there and then.
class FaultInjectingFiles final : public HostFileSystem {
 public:
  explicit FaultInjectingFiles(HostFileSystem& inner) : inner_(inner) {}

  std::function<int(const FileStepCall&)> beforeStep;

  int Status(const std::filesystem::path& path, HostFileInfo& info) override;
  int LinkStatus(const std::filesystem::path& path, HostFileInfo& info) override;
  int ReadLink(const std::filesystem::path& path, std::filesystem::path& target) override;
  int ListFolder(const std::filesystem::path& folder, std::vector<std::string>& names) override;
  int Open(const std::filesystem::path& path, HostOpenMode mode, int& file) override;
  int Create(const std::filesystem::path& path, const HostFileInfo* like, int& file) override;
  int Read(int file, std::span<uint8_t> to, std::size_t& done) override;
  int Write(int file, std::span<const uint8_t> from, std::size_t& done) override;
  int Seek(int file, uint64_t byte) override;
  int Position(int file, uint64_t& byte) override;
  int Size(int file, uint64_t& bytes) override;
  int Sync(int file) override;
  int Close(int file) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Remove(const std::filesystem::path& path) override;
  int SyncFolder(const std::filesystem::path& folder) override;
  int CreateFolder(const std::filesystem::path& path, uint32_t mode) override;

 private:
  struct Descriptor {
    std::filesystem::path path;
    bool newFile = false;
  };
  int Ask(FileStep step, const std::filesystem::path& path, bool onNewFile = false);
  int AskAbout(FileStep step, int file);

  HostFileSystem& inner_;
  std::unordered_map<int, Descriptor> descriptors_;
  std::unordered_set<std::string> newFiles_;  // made by Create and not yet renamed or removed
};
