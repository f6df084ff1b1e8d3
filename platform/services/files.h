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
// flushes and renames over the old one, so a save cut short never leaves a short file behind.

#include <cstdint>
#include <span>

#include "platform/services/short_text.h"

struct FileHandle {
  BasicShortText<79> name;
  uint16_t recordSize = 128;
  int openSlot = -1;  // the host file in the table of open files; -1 while closed
};

void FileBind(FileHandle& file, const ShortText& name);
// Opens the existing file for reading and writing at record 0, closing it first if open.
void FileOpen(FileHandle& file, uint16_t recordSize);
// Like FileOpen, but makes the file anew, empty.
void FileCreate(FileHandle& file, uint16_t recordSize);
void FileClose(FileHandle& file);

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

// Closes every open file; new files not closed are dropped and the old ones stay.
void ResetFiles();
