#include "platform/services/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/core/machine.h"
#include "platform/host/host.h"
#include "platform/services/program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxOpenFiles = 15;  // what DOS leaves a program with FILES=20

struct OpenFile {
  int descriptor = -1;
  // For a file being created: the file the records go to, renamed over `finalPath` at close.
  bool creating = false;
  fs::path finalPath;
  fs::path newPath;
};

struct FilesState {
  std::array<OpenFile, kMaxOpenFiles> open{};
  uint16_t pendingError = 0;
  const char* failedOperation = "";
};

FilesState files;

void Fail(uint16_t errorNumber, const char* operation) {
  files.pendingError = errorNumber;
  files.failedOperation = operation;
}

uint16_t ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    default: return 5;
  }
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The host path of a DOS name: in the run folder, with "\" as the folder separator. An existing
// entry of the exact name wins; otherwise an entry whose name differs only in case.
fs::path ResolveName(const ShortText& name) {
  std::string relative = name.Utf8();
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  const fs::path exact = CurrentProgramOptions().runFolder / relative;
  struct stat info {};
  if (::lstat(exact.c_str(), &info) == 0) return exact;

  const fs::path folder = exact.parent_path();
  const std::string wanted = exact.filename().string();
  DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!directory) return exact;
  fs::path found = exact;
  while (const dirent* entry = ::readdir(directory)) {
    if (SameIgnoringCase(entry->d_name, wanted)) {
      found = folder / entry->d_name;
      break;
    }
  }
  ::closedir(directory);
  return found;
}

// A missing file whose folder is missing too is "path not found".
uint16_t MissingError(const fs::path& path, int error) {
  if (error != ENOENT) return ErrorFromErrno(error);
  std::error_code ignored;
  const fs::path folder = path.parent_path();
  return folder.empty() || fs::is_directory(folder, ignored) ? 2 : 3;
}

// DOS's read-only attribute is a file without write permission, whoever runs the program.
bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

int FreeSlot() {
  for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
    if (files.open[slot].descriptor < 0) return slot;
  }
  return -1;
}

OpenFile* OpenOf(FileHandle& file) {
  if (file.openSlot < 0 || file.openSlot >= kMaxOpenFiles) return nullptr;
  OpenFile& open = files.open[file.openSlot];
  return open.descriptor >= 0 ? &open : nullptr;
}

// Closes the host file; a file being created is flushed and put in place of the old one.
// Returns the error number, 0 when all went well.
uint16_t CloseHostFile(OpenFile& open, bool keepNewFile) {
  uint16_t error = 0;
  if (open.creating) {
    if (keepNewFile) {
      if (::fsync(open.descriptor) != 0) error = 101;
      if (::close(open.descriptor) != 0 && error == 0) error = 101;
      if (error == 0 && ::rename(open.newPath.c_str(), open.finalPath.c_str()) != 0) {
        error = ErrorFromErrno(errno);
      }
      if (error != 0) {
        ::unlink(open.newPath.c_str());
      } else {
        // The rename is only lasting once the folder itself is on disk.
        const fs::path folder = open.finalPath.parent_path();
        const int folderDescriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY);
        if (folderDescriptor >= 0) {
          ::fsync(folderDescriptor);
          ::close(folderDescriptor);
        }
        // The one place a save is known to be complete: the host may store it further.
        MachineHost().FilesSaved();
      }
    } else {
      ::close(open.descriptor);
      ::unlink(open.newPath.c_str());
    }
  } else if (::close(open.descriptor) != 0) {
    error = 5;
  }
  open = OpenFile{};
  return error;
}

// Closes a handle's file without reporting anything, as binding or reopening does.
void CloseQuietly(FileHandle& file) {
  if (OpenFile* open = OpenOf(file)) CloseHostFile(*open, true);
  file.openSlot = -1;
}

bool Prepare(FileHandle& file, uint16_t recordSize, const char* operation) {
  CloseQuietly(file);
  file.recordSize = recordSize == 0 ? 1 : recordSize;
  if (file.name.Empty()) {
    Fail(102, operation);
    return false;
  }
  return true;
}

// Reads up to `size` bytes; returns how many arrived.
std::size_t ReadFully(int descriptor, uint8_t* to, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(descriptor, to + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += std::size_t(got);
  }
  return done;
}

std::size_t WriteFully(int descriptor, const uint8_t* from, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(descriptor, from + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += std::size_t(put);
  }
  return done;
}

}  // namespace

void FileBind(FileHandle& file, const ShortText& name) {
  CloseQuietly(file);
  file.name = name;
}

void FileOpen(FileHandle& file, uint16_t recordSize) {
  if (!Prepare(file, recordSize, "FileOpen")) return;
  const int slot = FreeSlot();
  if (slot < 0) return Fail(4, "FileOpen");
  const fs::path path = ResolveName(file.name);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Fail(MissingError(path, errno), "FileOpen");
  if (!S_ISREG(info.st_mode) || IsReadOnly(info)) return Fail(5, "FileOpen");
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) return Fail(ErrorFromErrno(errno), "FileOpen");
  files.open[slot] = OpenFile{descriptor, false, path, {}};
  file.openSlot = slot;
}

void FileCreate(FileHandle& file, uint16_t recordSize) {
  if (!Prepare(file, recordSize, "FileCreate")) return;
  const int slot = FreeSlot();
  if (slot < 0) return Fail(4, "FileCreate");
  const fs::path path = ResolveName(file.name);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || IsReadOnly(info))) {
    return Fail(5, "FileCreate");
  }
  const fs::path folder = path.parent_path();
  std::string pattern = (folder / ("." + path.filename().string() + ".new-XXXXXX")).string();
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) return Fail(MissingError(path, errno), "FileCreate");
  ::fchmod(descriptor, 0644);
  files.open[slot] = OpenFile{descriptor, true, path, pattern};
  file.openSlot = slot;
}

void FileClose(FileHandle& file) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileClose");
  file.openSlot = -1;
  if (const uint16_t error = CloseHostFile(*open, true)) Fail(error, "FileClose");
}

void FileReadRecord(FileHandle& file, std::span<uint8_t> destination) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileReadRecord");
  const std::size_t wanted = file.recordSize;
  const std::size_t room = std::min(wanted, destination.size());
  if (ReadFully(open->descriptor, destination.data(), room) < wanted) Fail(100, "FileReadRecord");
}

void FileWriteRecord(FileHandle& file, std::span<const uint8_t> source) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileWriteRecord");
  const std::size_t wanted = file.recordSize;
  const std::size_t have = std::min(wanted, source.size());
  if (WriteFully(open->descriptor, source.data(), have) < wanted) Fail(101, "FileWriteRecord");
}

void FileReadBlock(FileHandle& file, std::span<uint8_t> destination, uint16_t count) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileReadBlock");
  const std::size_t wanted = std::size_t(count) * file.recordSize;
  const std::size_t room = std::min(wanted, destination.size());
  if (ReadFully(open->descriptor, destination.data(), room) < wanted) Fail(100, "FileReadBlock");
}

void FileSeek(FileHandle& file, int32_t record) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileSeek");
  const uint32_t byte = uint32_t(record) * file.recordSize;
  if (::lseek(open->descriptor, off_t(byte), SEEK_SET) < 0) Fail(ErrorFromErrno(errno), "FileSeek");
}

int32_t FilePosition(FileHandle& file) {
  OpenFile* open = OpenOf(file);
  if (!open) {
    Fail(103, "FilePosition");
    return 0;
  }
  const off_t byte = ::lseek(open->descriptor, 0, SEEK_CUR);
  return byte < 0 ? 0 : int32_t(uint32_t(byte) / file.recordSize);
}

int32_t FileLength(FileHandle& file) {
  OpenFile* open = OpenOf(file);
  if (!open) {
    Fail(103, "FileLength");
    return 0;
  }
  struct stat info {};
  if (::fstat(open->descriptor, &info) != 0) return 0;
  return int32_t(uint32_t(info.st_size) / file.recordSize);
}

ShortText FindInCurrentDirectory(const ShortText& name) {
  if (name.Empty()) return {};
  const fs::path path = ResolveName(name);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return name;
}

uint16_t TakeIoError() {
  const uint16_t error = files.pendingError;
  files.pendingError = 0;
  return error;
}

void IoCheck() {
  if (files.pendingError != 0) AutomaticStop(files.pendingError, files.failedOperation);
}

uint16_t PeekIoError() { return files.pendingError; }

void ResetFiles() {
  for (OpenFile& open : files.open) {
    if (open.descriptor >= 0) CloseHostFile(open, false);
  }
  files = FilesState{};
}
