#pragma once
// DOS files over the host's. Names are looked up in the program's run folder, the exact name
// first and then a match that ignores case. Positions and sizes count in records of the
// handle's record size.
//
// A failing operation leaves its error number pending, overwriting any earlier one; only
// TakeIoError clears it, and no operation looks at it before it runs:
//   2 file not found, 3 path not found, 4 too many open files, 5 access denied or read-only,
//   100 fewer bytes read than asked, 101 fewer bytes written, 102 no name bound, 103 not open.
//
// FileCreate replaces a file atomically: the records go to a new file beside it, which FileClose
// flushes and renames over the old one only when every write, the flush and the close went well.
// A save cut short or failed leaves the old file exactly as it was; one that succeeded leaves the
// new one whole. The new file is written where a symbolic link of the name points, and takes the
// old file's mode.
//
// The files reach the host through a HostFileSystem (host_files.h): the real disk, or the one the
// program was run with (ProgramOptions::fileSystem).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/services/short_text.h"

struct FileHandle {
  BasicShortText<79> name;
  uint16_t recordSize = 128;
  int openSlot = -1;  // the host file in the table of open files; -1 while closed
};

// DOS's access modes of an open (interrupt 21h, function 3Dh, in AL): the run-time opens for
// reading and writing, and a file that may not be written then gives 5.
enum class FileAccess : uint8_t { kReadOnly = 0, kReadWrite = 2 };

void FileBind(FileHandle& file, const ShortText& name);
// Opens the existing file at record 0, closing it first if open. A file without write permission
// gives 5 unless it is opened for reading only; a write on a file opened so gives 5.
void FileOpen(FileHandle& file, uint16_t recordSize, FileAccess access = FileAccess::kReadWrite);
// Like FileOpen, but makes the file anew, empty; a read-only file gives 5.
void FileCreate(FileHandle& file, uint16_t recordSize);
void FileClose(FileHandle& file);
// DOS's rename and delete of a bound, closed file. The rename gives 5 when a file of the new name
// exists, as DOS does; neither follows a symbolic link of the name.
void FileRename(FileHandle& file, const ShortText& newName);
void FileErase(FileHandle& file);

// Reads one record into the destination; it must hold a record.
void FileReadRecord(FileHandle& file, std::span<uint8_t> destination);
void FileWriteRecord(FileHandle& file, std::span<const uint8_t> source);
// Reads `count` records. A destination too small for them takes what fits and gives 100.
void FileReadBlock(FileHandle& file, std::span<uint8_t> destination, uint16_t count);
// Moves to record `record`, at byte record * recordSize taken as an unsigned 32-bit offset as DOS
// does, so a negative record lies far past the end and the next read gives 100.
void FileSeek(FileHandle& file, int32_t record);
int32_t FilePosition(FileHandle& file);
int32_t FileLength(FileHandle& file);

// The name when a file (not a folder) of that name is in the run folder, else the empty text.
ShortText FindInCurrentDirectory(const ShortText& name);

uint16_t TakeIoError();
// Ends the program by AutomaticStop when an error is pending.
void IoCheck();
// The pending error, left pending: for tests.
uint16_t PeekIoError();

// The host file the last failed step was on and the host's own words for why it failed, for
// telling the player ("No space left on device"). Left alone by TakeIoError.
struct FileFailure {
  std::filesystem::path hostPath;
  std::string reason;
};
const FileFailure& LastFileFailure();
// Writes one line to standard error, not to the console: the text, then the host file and the
// reason of the failure (by default the last one), as "Spindropper: TEXT: PATH: REASON". A line
// already written since ForgetReportedFileFailures is not written again: a screen that meets the
// same fault at each of its file steps says it once.
void ReportFileFailure(const char* text);
void ReportFileFailure(const char* text, const FileFailure& failure);
void ForgetReportedFileFailures();

// Where the file of a DOS name is on the host: in the run folder, with "\" as the folder
// separator; an entry of the exact name wins, else one whose name differs only in case. Every
// file operation finds its host file here.
std::filesystem::path HostPathOf(const ShortText& name);

// Removes from the run folder the new files that saves cut short (a killed process, a lost
// power) left behind. Only the program's own: regular files named ".NAME.new-XXXXXX".
void RemoveLeftoverNewFiles();

// Closes every open file; new files not closed are dropped and the old ones stay.
void ResetFiles();
