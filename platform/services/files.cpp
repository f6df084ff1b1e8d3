#include "platform/services/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/host/host.h"
#include "platform/host/letter_case.h"
#include "platform/host/utf8_path.h"
#include "platform/services/file_places.h"
#include "platform/services/host_files.h"
#include "platform/services/program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxOpenFiles = 15;  // what DOS leaves a program with FILES=20

// A new file's name: ".NAME.new-" and six letters or digits, beside the file it replaces.
constexpr const char* kNewFileInfix = ".new-";
constexpr std::size_t kNewFileSuffixLength = 6;
constexpr std::string_view kNewFileLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

struct OpenFile {
  int descriptor = -1;
  bool readOnly = false;
  // For a file being written anew: the new file beside the one it replaces, renamed over
  // `finalPath` at the close only when nothing went wrong before.
  bool creating = false;
  bool writeFailed = false;
  int writeError = 0;
  fs::path finalPath;
  fs::path newPath;
};

struct FilesState {
  std::array<OpenFile, kMaxOpenFiles> open{};
  uint16_t pendingError = 0;
  const char* failedOperation = "";
  FileFailure lastFailure;
  std::vector<std::string> reportedLines;  // since ForgetReportedFileFailures
};

FilesState files;

HostFileSystem& Disk() {
  HostFileSystem* chosen = CurrentProgramOptions().fileSystem;
  return chosen ? *chosen : SystemFiles();
}

void Fail(uint16_t errorNumber, const char* operation) {
  files.pendingError = errorNumber;
  files.failedOperation = operation;
}

// A failure the host gave a reason for.
void Fail(uint16_t errorNumber, const char* operation, const fs::path& path, int hostError) {
  Fail(errorNumber, operation);
  files.lastFailure = FileFailure{path, std::strerror(hostError)};
}

// A name that is there but is no plain file (a folder, a named pipe, a device): the DOS error
// number, with the reason the player is told saying which.
void FailNotAFile(uint16_t errorNumber, const char* operation, const fs::path& path,
                  const HostFileInfo& info) {
  if (info.kind == HostFileInfo::Kind::kFolder) return Fail(errorNumber, operation, path, EISDIR);
  Fail(errorNumber, operation);
  files.lastFailure = FileFailure{path, "Not a regular file"};
}

// The run folder, or a folder above it, could not be made for a new file: a missing path, with
// the reason naming the folder and why. Said of the file, it read "No such file or directory",
// and hid what the player could mend.
void FailFolderNotMade(const fs::path& runFolder, const fs::path& failedFolder, int hostError) {
  Fail(3, "FileCreate");
  std::string reason = "the folder could not be made: ";
  if (failedFolder != runFolder) reason += failedFolder.string() + ": ";
  files.lastFailure = FileFailure{runFolder, reason + std::strerror(hostError)};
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

// A missing file whose folder is missing too is "path not found".
uint16_t MissingError(const fs::path& path, int error) {
  if (error != ENOENT) return ErrorFromErrno(error);
  const fs::path folder = path.parent_path();
  if (folder.empty()) return 2;
  HostFileInfo info;
  return Disk().Status(folder, info) == 0 && info.kind == HostFileInfo::Kind::kFolder ? 2 : 3;
}

// DOS's read-only attribute is a file without write permission, whoever runs the program.
bool IsReadOnly(const HostFileInfo& info) { return (info.mode & 0200) == 0; }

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

bool IsNewFileOf(const std::string& entry, const std::string& finalName) {
  const std::string prefix = "." + finalName + kNewFileInfix;
  if (entry.size() != prefix.size() + kNewFileSuffixLength) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
    if (kNewFileLetters.find(entry[i]) == std::string_view::npos) return false;
  }
  return true;
}

// Whether the entry is a new file of any name: ".NAME.new-XXXXXX".
bool IsAnyNewFile(const std::string& entry) {
  const std::size_t infix = entry.rfind(kNewFileInfix);
  if (entry.size() < 2 || entry[0] != '.' || infix == std::string::npos || infix < 2) return false;
  return IsNewFileOf(entry, entry.substr(1, infix - 1));
}

// Removes the regular files of the folder that the test names, and nothing else.
template <typename Test>
void RemoveNewFiles(const fs::path& folder, Test isLeftover) {
  std::vector<std::string> names;
  if (Disk().ListFolder(folder, names) != 0) return;
  for (const std::string& name : names) {
    if (!isLeftover(name)) continue;
    HostFileInfo info;
    const fs::path path = folder / name;
    if (Disk().LinkStatus(path, info) == 0 && info.kind == HostFileInfo::Kind::kFile) {
      Disk().Remove(path);
    }
  }
}

std::string NewFileSuffix() {
  static std::mt19937_64 letters{std::random_device{}()};
  std::string suffix;
  for (std::size_t i = 0; i < kNewFileSuffixLength; ++i) {
    suffix += kNewFileLetters[letters() % kNewFileLetters.size()];
  }
  return suffix;
}

void DiscardNewFile(OpenFile& open) {
  Disk().Close(open.descriptor);
  Disk().Remove(open.newPath);
}

// Puts a new file in place of the old one: flushed to the disk, closed, renamed over the old one,
// and the folder flushed so that the rename lasts. The new file is dropped, and the old one left
// as it was, when any write fell short or the flush, the close or the rename failed: renaming a
// short new file over a good one would lose the whole table on a full disk. Returns the error
// number, 0 when all went well.
uint16_t PutNewFileInPlace(OpenFile& open) {
  if (open.writeFailed) {
    DiscardNewFile(open);
    files.lastFailure = FileFailure{open.finalPath, std::strerror(open.writeError)};
    return 101;
  }
  if (const int error = Disk().Sync(open.descriptor)) {
    DiscardNewFile(open);
    files.lastFailure = FileFailure{open.finalPath, std::strerror(error)};
    return 101;
  }
  if (const int error = Disk().Close(open.descriptor)) {
    Disk().Remove(open.newPath);
    files.lastFailure = FileFailure{open.finalPath, std::strerror(error)};
    return 101;
  }
  if (const int error = Disk().Rename(open.newPath, open.finalPath)) {
    Disk().Remove(open.newPath);
    files.lastFailure = FileFailure{open.finalPath, std::strerror(error)};
    return ErrorFromErrno(error);
  }
  // The new table is in place whatever this gives; some file systems cannot flush a folder.
  Disk().SyncFolder(open.finalPath.parent_path());
  // The one place a save is known to be complete: the host may store it further.
  MachineHost().FilesSaved();
  return 0;
}

// Closes the host file; a file being created is put in place of the old one, or dropped when
// keepNewFile is false (the program ended before closing it). Returns the error number.
uint16_t CloseHostFile(OpenFile& open, bool keepNewFile) {
  uint16_t error = 0;
  if (open.creating) {
    if (keepNewFile) {
      error = PutNewFileInPlace(open);
    } else {
      DiscardNewFile(open);
    }
  } else if (const int hostError = Disk().Close(open.descriptor)) {
    files.lastFailure = FileFailure{open.finalPath, std::strerror(hostError)};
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

// A count of whole records in a signed 32-bit number, as DOS gives sizes and positions. A file of
// 4 GiB or more, which DOS never had, counts as many as the number holds: its byte count cut to
// 32 bits made a record file of exactly 4 GiB look empty, and the game put a good table aside as
// damaged.
int32_t RecordCount(uint64_t bytes, uint16_t recordSize) {
  return int32_t(std::min<uint64_t>(bytes / recordSize, uint64_t(INT32_MAX)));
}

// Reads up to `size` bytes; returns how many arrived, and the host's error if one stopped it.
std::size_t ReadFully(int descriptor, uint8_t* to, std::size_t size, int& error) {
  std::size_t done = 0;
  error = 0;
  while (done < size) {
    std::size_t got = 0;
    error = Disk().Read(descriptor, {to + done, size - done}, got);
    if (error != 0 || got == 0) break;
    done += got;
  }
  return done;
}

// Writes all `size` bytes or says why not: a write that takes nothing without an error is a full
// disk.
std::size_t WriteFully(int descriptor, const uint8_t* from, std::size_t size, int& error) {
  std::size_t done = 0;
  error = 0;
  while (done < size) {
    std::size_t put = 0;
    error = Disk().Write(descriptor, {from + done, size - done}, put);
    if (error == 0 && put == 0) error = ENOSPC;
    if (error != 0) break;
    done += put;
  }
  return done;
}

}  // namespace

fs::path HostPathOf(const ShortText& name) {
  std::string relative = name.Utf8();
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  const fs::path exact = FolderOfName(CurrentProgramOptions(), relative) / relative;
  HostFileInfo info;
  if (Disk().LinkStatus(exact, info) == 0) return exact;

  const fs::path folder = exact.parent_path();
  const std::string wanted = exact.filename().string();
  std::vector<std::string> names;
  if (Disk().ListFolder(folder.empty() ? fs::path(".") : folder, names) != 0) return exact;
  for (const std::string& entry : names) {
    if (SameIgnoringCase(entry, wanted)) return folder / entry;
  }
  return exact;
}

void FileBind(FileHandle& file, const ShortText& name) {
  CloseQuietly(file);
  file.name = name;
}

void FileOpen(FileHandle& file, uint16_t recordSize, FileAccess access) {
  if (!Prepare(file, recordSize, "FileOpen")) return;
  const fs::path path = HostPathOf(file.name);
  const int slot = FreeSlot();
  if (slot < 0) return Fail(4, "FileOpen", path, EMFILE);
  HostFileInfo info;
  if (const int error = Disk().Status(path, info)) {
    return Fail(MissingError(path, error), "FileOpen", path, error);
  }
  const bool readOnly = access == FileAccess::kReadOnly;
  if (info.kind != HostFileInfo::Kind::kFile) return FailNotAFile(5, "FileOpen", path, info);
  if (!readOnly && IsReadOnly(info)) return Fail(5, "FileOpen", path, EACCES);
  int descriptor = -1;
  if (const int error = Disk().Open(path, readOnly ? HostOpenMode::kRead : HostOpenMode::kReadWrite,
                                    descriptor)) {
    return Fail(ErrorFromErrno(error), "FileOpen", path, error);
  }
  files.open[slot] = OpenFile{descriptor, readOnly, false, false, 0, path, {}};
  file.openSlot = slot;
}

void FileCreate(FileHandle& file, uint16_t recordSize) {
  if (!Prepare(file, recordSize, "FileCreate")) return;
  fs::path failedFolder;
  if (const int error = PrepareFolderForNewFile(CurrentProgramOptions(), file.name.Utf8(), Disk(),
                                                failedFolder)) {
    return FailFolderNotMade(CurrentProgramOptions().runFolder, failedFolder, error);
  }
  const fs::path path = HostPathOf(file.name);
  const int slot = FreeSlot();
  if (slot < 0) return Fail(4, "FileCreate", path, EMFILE);
  fs::path finalPath;
  if (const int error = FollowLinks(Disk(), path, finalPath)) {
    return Fail(ErrorFromErrno(error), "FileCreate", path, error);
  }
  // The new file takes the old one's mode, so that a table kept private stays private.
  HostFileInfo old;
  const bool oldExists = Disk().Status(finalPath, old) == 0;
  if (oldExists && old.kind != HostFileInfo::Kind::kFile) {
    return FailNotAFile(5, "FileCreate", finalPath, old);
  }
  if (oldExists && IsReadOnly(old)) return Fail(5, "FileCreate", finalPath, EACCES);

  // What an earlier save of this file left when the program was killed goes first: with a new
  // name for every save, those would pile up, one for every kill.
  const fs::path folder = finalPath.parent_path();
  const std::string finalName = finalPath.filename().string();
  RemoveNewFiles(folder, [&](const std::string& entry) { return IsNewFileOf(entry, finalName); });
  int descriptor = -1;
  fs::path newPath;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    newPath = folder / ("." + finalName + kNewFileInfix + NewFileSuffix());
    error = Disk().Create(newPath, oldExists ? &old : nullptr, descriptor);
  }
  if (error != 0) return Fail(MissingError(finalPath, error), "FileCreate", finalPath, error);
  files.open[slot] = OpenFile{descriptor, false, true, false, 0, finalPath, newPath};
  file.openSlot = slot;
}

void FileClose(FileHandle& file) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileClose");
  file.openSlot = -1;
  if (const uint16_t error = CloseHostFile(*open, true)) Fail(error, "FileClose");
}

void FileRename(FileHandle& file, const ShortText& newName) {
  if (OpenOf(file)) return Fail(5, "FileRename");
  if (file.name.Empty() || newName.Empty()) return Fail(102, "FileRename");
  const fs::path from = HostPathOf(file.name);
  const fs::path to = HostPathOf(newName);
  HostFileInfo info;
  if (const int error = Disk().LinkStatus(from, info)) {
    return Fail(MissingError(from, error), "FileRename", from, error);
  }
  if (Disk().LinkStatus(to, info) == 0) return Fail(5, "FileRename", to, EEXIST);
  if (const int error = Disk().Rename(from, to)) {
    return Fail(ErrorFromErrno(error), "FileRename", from, error);
  }
  file.name = newName;
}

void FileErase(FileHandle& file) {
  if (OpenOf(file)) return Fail(5, "FileErase");
  if (file.name.Empty()) return Fail(102, "FileErase");
  const fs::path path = HostPathOf(file.name);
  HostFileInfo info;
  if (const int error = Disk().LinkStatus(path, info)) {
    return Fail(MissingError(path, error), "FileErase", path, error);
  }
  if (info.kind == HostFileInfo::Kind::kFolder) return Fail(5, "FileErase", path, EISDIR);
  if (const int error = Disk().Remove(path)) {
    return Fail(ErrorFromErrno(error), "FileErase", path, error);
  }
}

void FileReadRecord(FileHandle& file, std::span<uint8_t> destination) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileReadRecord");
  const std::size_t wanted = file.recordSize;
  const std::size_t room = std::min(wanted, destination.size());
  int error = 0;
  if (ReadFully(open->descriptor, destination.data(), room, error) < wanted) {
    Fail(100, "FileReadRecord", open->finalPath, error != 0 ? error : EIO);
  }
}

void FileWriteRecord(FileHandle& file, std::span<const uint8_t> source) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileWriteRecord");
  if (open->readOnly) return Fail(5, "FileWriteRecord", open->finalPath, EBADF);
  const std::size_t wanted = file.recordSize;
  const std::size_t have = std::min(wanted, source.size());
  int error = 0;
  if (WriteFully(open->descriptor, source.data(), have, error) < wanted) {
    // A new file with a write that fell short is never put in place of the old one.
    open->writeFailed = true;
    open->writeError = error != 0 ? error : EIO;
    Fail(101, "FileWriteRecord", open->finalPath, open->writeError);
  }
}

void FileReadBlock(FileHandle& file, std::span<uint8_t> destination, uint16_t count) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileReadBlock");
  const std::size_t wanted = std::size_t(count) * file.recordSize;
  const std::size_t room = std::min(wanted, destination.size());
  int error = 0;
  if (ReadFully(open->descriptor, destination.data(), room, error) < wanted) {
    Fail(100, "FileReadBlock", open->finalPath, error != 0 ? error : EIO);
  }
}

void FileSeek(FileHandle& file, int32_t record) {
  OpenFile* open = OpenOf(file);
  if (!open) return Fail(103, "FileSeek");
  const uint32_t byte = uint32_t(record) * file.recordSize;
  if (const int error = Disk().Seek(open->descriptor, byte)) {
    Fail(ErrorFromErrno(error), "FileSeek", open->finalPath, error);
  }
}

int32_t FilePosition(FileHandle& file) {
  OpenFile* open = OpenOf(file);
  if (!open) {
    Fail(103, "FilePosition");
    return 0;
  }
  uint64_t byte = 0;
  if (const int error = Disk().Position(open->descriptor, byte)) {
    Fail(ErrorFromErrno(error), "FilePosition", open->finalPath, error);
    return 0;
  }
  return RecordCount(byte, file.recordSize);
}

int32_t FileLength(FileHandle& file) {
  OpenFile* open = OpenOf(file);
  if (!open) {
    Fail(103, "FileLength");
    return 0;
  }
  uint64_t bytes = 0;
  if (const int error = Disk().Size(open->descriptor, bytes)) {
    Fail(ErrorFromErrno(error), "FileLength", open->finalPath, error);
    return 0;
  }
  return RecordCount(bytes, file.recordSize);
}

ShortText FindInCurrentDirectory(const ShortText& name) {
  if (name.Empty()) return {};
  HostFileInfo info;
  if (Disk().Status(HostPathOf(name), info) != 0 || info.kind != HostFileInfo::Kind::kFile) {
    return {};
  }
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

const FileFailure& LastFileFailure() { return files.lastFailure; }

void ReportFileFailure(const char* text) { ReportFileFailure(text, files.lastFailure); }

void ReportFileFailure(const char* text, const FileFailure& failure) {
  std::string line = std::string("Spindropper: ") + text;
  if (!failure.hostPath.empty()) line += ": " + Utf8Path(failure.hostPath);
  if (!failure.reason.empty()) line += ": " + failure.reason;
  std::vector<std::string>& said = files.reportedLines;
  if (std::find(said.begin(), said.end(), line) != said.end()) return;
  said.push_back(line);
  MachineHost().WriteErrorLine(line);
}

void ForgetReportedFileFailures() { files.reportedLines.clear(); }

void RemoveLeftoverNewFiles() { RemoveNewFiles(CurrentProgramOptions().runFolder, IsAnyNewFile); }

void ResetFiles() {
  for (OpenFile& open : files.open) {
    if (open.descriptor >= 0) CloseHostFile(open, false);
  }
  files = FilesState{};
}
