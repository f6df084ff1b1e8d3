/*
 * Checks the DOS-style file calls against a real temporary folder, against that folder with chosen
 * disk steps made to fail, and against a disk kept in memory. Test bodies run as a program through
 * RunAsProgram, and results needed afterwards are copied into captured locals. Failures meet in
 * one pending error number that the file calls set and TakeIoError reads and clears, so the places
 * where a body takes it matter as much as the calls themselves. A save is a create, a write and a
 * close, and much of the code checks what a complete, failed or interrupted one leaves in the
 * folder.
 */
#include "platform/services/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/host_files.h"
#include "platform/services/memory_files.h"
#include "tests/support/file_modes.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the body as the program with the folder as its current directory.
class FilesTest : public ::testing::Test {
 protected:
  // Returns the program's exit code, which matters only to tests that end the program early. Only
  // the folder is set in the options; a test that needs another file system fills in
  // ProgramOptions itself and calls RunAsProgram directly.
  int Run(std::function<void()> body) {
    return RunAsProgram(host, std::move(body), ProgramOptions{folder.Path()});
  }
  TempFolder folder;
  // Every Run within a test shares this host, while GoogleTest builds a new fixture, and so a new
  // folder and host, for each test.
  VirtualHost host;
};

// Each case gets a run of its own, so no pending number passes from one name to the next. A
// missing file in a folder that exists gives 2, a missing folder on the way gives 3, and something
// present that may not be opened for writing gives 5.
TEST_F(FilesTest, OpenGivesTheDosErrorNumbers) {
  folder.Write("DATA.BIN", {1, 2, 3});
  folder.Write("LOCKED.BIN", {1, 2, 3});
  // DOS's read-only attribute is the missing write permission, even for root, who could open the
  // file for writing anyway.
  std::filesystem::permissions(folder / "LOCKED.BIN", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read);
  std::filesystem::create_directory(folder / "FOLDER");

  const struct {
    const char* name;
    uint16_t error;
  } cases[] = {
      {"DATA.BIN", 0},   {"data.bin", 0}, {"MISSING.BIN", 2}, {"NOPE/DATA.BIN", 3},
      {"LOCKED.BIN", 5}, {"FOLDER", 5},   {"", 102},
  };
  for (const auto& c : cases) {
    // No case expects 0xFFFF, so a body that stopped before TakeIoError would fail here rather
    // than pass as a success.
    uint16_t error = 0xFFFF;
    Run([&] {
      FileHandle file;
      FileBind(file, c.name);
      FileOpen(file, 1);
      error = TakeIoError();
    });
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// The number goes to 2 at the failed open, stays 2 through the good one, turns to 100 when 8 bytes
// are asked of a 3-byte file, and to 103 when the handle that never opened is closed. Peeking
// leaves it in place; the first take returns 103 and the second 0.
TEST_F(FilesTest, PendingErrorIsOverwrittenAndOnlyTakeIoErrorClearsIt) {
  folder.Write("SHORT.BIN", {1, 2, 3});
  Run([&] {
    FileHandle missing;
    FileBind(missing, "MISSING.BIN");
    FileOpen(missing, 1);
    EXPECT_EQ(PeekIoError(), 2);

    // Later steps still run; a failure replaces the number, a success leaves it.
    FileHandle file;
    FileBind(file, "SHORT.BIN");
    FileOpen(file, 1);
    EXPECT_EQ(PeekIoError(), 2);
    std::array<uint8_t, 8> buffer{};
    FileReadBlock(file, buffer, 8);
    EXPECT_EQ(PeekIoError(), 100);
    EXPECT_EQ(buffer[2], 3) << "the bytes that were there are read";
    FileClose(missing);
    EXPECT_EQ(PeekIoError(), 103);

    EXPECT_EQ(TakeIoError(), 103);
    EXPECT_EQ(TakeIoError(), 0);
    FileClose(file);
  });
}

TEST_F(FilesTest, EveryOperationOnAClosedHandleGives103) {
  Run([&] {
    FileHandle file;
    FileBind(file, "ANY.BIN");
    std::array<uint8_t, 4> buffer{};
    // The handle has a name but was never opened. Position and length must also return a value,
    // and give 0 beside the error.
    const std::function<void()> operations[] = {
        [&] { FileClose(file); },
        [&] { FileReadRecord(file, buffer); },
        [&] { FileWriteRecord(file, buffer); },
        [&] { FileReadBlock(file, buffer, 1); },
        [&] { FileSeek(file, 0); },
        [&] { EXPECT_EQ(FilePosition(file), 0); },
        [&] { EXPECT_EQ(FileLength(file), 0); },
    };
    for (const auto& operation : operations) {
      operation();
      // Taking the number inside the loop clears it, so each operation has to set 103 itself and
      // cannot inherit it from the one before.
      EXPECT_EQ(TakeIoError(), 103);
    }
  });
}

TEST_F(FilesTest, RecordsCountPositionsAndSizes) {
  std::vector<uint8_t> bytes(300);
  // Each byte holds its own offset modulo 256, so the first byte of a record tells where the read
  // began: record 1 of 140 bytes starts at offset 140 and reads as 140.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  folder.Write("RECORDS.BIN", bytes);
  Run([&] {
    FileHandle file;
    FileBind(file, "RECORDS.BIN");
    FileOpen(file, 140);
    // Only whole records count: 300 / 140 gives 2, with 20 bytes left over that a third read
    // cannot fill.
    EXPECT_EQ(FileLength(file), 2);
    FileSeek(file, 1);
    std::array<uint8_t, 140> record{};
    FileReadRecord(file, record);
    EXPECT_EQ(record[0], 140);
    EXPECT_EQ(FilePosition(file), 2);
    FileReadRecord(file, record);  // only 20 bytes are left
    EXPECT_EQ(TakeIoError(), 100);

    // A negative record lies far past the end, as DOS takes the offset unsigned.
    FileOpen(file, 1);
    // With 1-byte records, -10 taken as an unsigned 32-bit offset is 4294967286, far beyond the
    // 300 bytes, so the read finds nothing. The handle was also opened again without a close in
    // between, which leaves no error behind.
    FileSeek(file, -10);
    FileReadRecord(file, record);
    EXPECT_EQ(TakeIoError(), 100);
    FileClose(file);
    EXPECT_EQ(TakeIoError(), 0);
  });
}

// A file of 4 GiB or more (sparse here) counts all its records, as many as a signed 32-bit count
// holds: cut to 32 bits, a table of exactly 4 GiB counted none. Not in the web build: Emscripten's
// system calls (3.1.6) take a file's length in 32 bits, so no such file can be made there.
#if !defined(__EMSCRIPTEN__)
TEST_F(FilesTest, AFileOf4GiBOrMoreCountsItsRecordsWhole) {
  constexpr uint64_t k4GiB = uint64_t(1) << 32;
  // In 140-byte records the sizes give 30678337, then 30678338 because the extra 139 bytes
  // complete one more record, then 2^32, which is held at INT32_MAX. The low 32 bits of the sizes
  // are 0, 139 and 0, so a cut length would count no record in any of them. In single bytes all
  // three exceed INT32_MAX.
  for (const uint64_t sizeBytes : {k4GiB, k4GiB + 139, k4GiB * 140}) {
    SCOPED_TRACE(sizeBytes);
    folder.Write("HUGE.BIN", {});
    ASSERT_TRUE(MakeSparseFile(folder / "HUGE.BIN", sizeBytes));
    Run([&] {
      FileHandle file;
      FileBind(file, "HUGE.BIN");
      FileOpen(file, 140, FileAccess::kReadOnly);
      EXPECT_EQ(FileLength(file), int32_t(std::min<uint64_t>(sizeBytes / 140, INT32_MAX)));
      FileOpen(file, 1, FileAccess::kReadOnly);
      EXPECT_EQ(FileLength(file), INT32_MAX);
      FileClose(file);
      EXPECT_EQ(TakeIoError(), 0);
    });
  }
}
#endif

// The new content is built in a separate file beside the old one, and the close puts it under the
// real name. Code that creates a file and never closes it therefore saves nothing.
TEST_F(FilesTest, CreateReplacesTheFileOnlyWhenItIsClosed) {
  folder.Write("SPINDR.REC", std::vector<uint8_t>(140, 7));
  // The program ends between create and close: the old file stays whole.
  Run([&] {
    FileHandle file;
    FileBind(file, "SPINDR.REC");
    FileCreate(file, 140);
    // Half of the 140-byte record is written when ExitProgram leaves the body, so FileClose is
    // never reached.
    FileWriteRecord(file, std::vector<uint8_t>(70, 9));
    ExitProgram(1);
  });
  EXPECT_EQ(folder.Read("SPINDR.REC"), std::vector<uint8_t>(140, 7));
  EXPECT_EQ(host.FilesSavedCount(), 0) << "the host stores no save that was cut short";
  Run([&] {
    FileHandle file;
    FileBind(file, "spindr.rec");  // the existing file, whatever the case of the name
    FileCreate(file, 140);
    FileWriteRecord(file, std::vector<uint8_t>(140, 9));
    FileClose(file);
    EXPECT_EQ(TakeIoError(), 0);
  });
  EXPECT_EQ(folder.Read("SPINDR.REC"), std::vector<uint8_t>(140, 9));
  EXPECT_EQ(host.FilesSavedCount(), 1) << "the host hears of the save once it is in place";
  // A single entry also shows that the lower-case name did not make a second file beside
  // SPINDR.REC on a host that tells the cases apart.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "no new file is left beside the record file";
}

TEST_F(FilesTest, CreateOfAReadOnlyFileGives5AndLeavesIt) {
  folder.Write("SPINDR.REC", {1});
  // On POSIX, renaming over a file needs write permission on its folder, not on the file, so the
  // rename alone would not refuse this save. The 5 depends on the file's own permission being
  // looked at.
  MakeReadOnly(folder / "SPINDR.REC");
  Run([&] {
    FileHandle file;
    FileBind(file, "SPINDR.REC");
    FileCreate(file, 140);
    EXPECT_EQ(TakeIoError(), 5);
  });
  EXPECT_EQ(folder.Read("SPINDR.REC"), std::vector<uint8_t>{1});
}

TEST_F(FilesTest, TooManyOpenFilesGives4) {
  folder.Write("ONE.BIN", {1});
  Run([&] {
    // The number is taken once, after the loop, since a later success would leave a 4 standing.
    // The test shows that the limit is met within 16 open handles, not at which one.
    std::array<FileHandle, 16> handles;
    for (auto& handle : handles) {
      FileBind(handle, "ONE.BIN");
      FileOpen(handle, 1);
    }
    EXPECT_EQ(TakeIoError(), 4);
  });
}

TEST_F(FilesTest, FindInCurrentDirectoryFindsFilesOnly) {
  folder.Write("SPINDR.REC", {1});
  // A folder under the data file's name, so the search has to look at what an entry is and not
  // only at whether it exists.
  std::filesystem::create_directory(folder / "SPINDRP.DAT");
  Run([&] {
    EXPECT_EQ(FindInCurrentDirectory("SPINDR.REC").Utf8(), "SPINDR.REC");
    // The match ignores case, but the answer is spelled as it was asked for, not as it stands on
    // the disk.
    EXPECT_EQ(FindInCurrentDirectory("Spindr.Rec").Utf8(), "Spindr.Rec");
    EXPECT_TRUE(FindInCurrentDirectory("SPINDRP.DAT").Empty());
    EXPECT_TRUE(FindInCurrentDirectory("NONE.REC").Empty());
    FileHandle file;
    FileBind(file, "NONE.REC");
    FileOpen(file, 1);
    // The result is dropped on purpose: the search fails too, and the 2 from the open must still
    // be pending afterwards.
    FindInCurrentDirectory("NONE.REC");
    EXPECT_EQ(TakeIoError(), 2) << "the search leaves the pending error alone";
  });
}

TEST_F(FilesTest, IoCheckStopsWithThePendingNumberAndThePlaceThatFailed) {
  // The pending number becomes the exit code and is padded to three digits in the message, 2 as
  // 002. The place named is FileOpen, the call that failed, not the IoCheck that noticed it.
  const int exitCode = Run([] {
    FileHandle file;
    FileBind(file, "MISSING.BIN");
    FileOpen(file, 1);
    IoCheck();
    ADD_FAILURE() << "IoCheck returned";
  });
  EXPECT_EQ(exitCode, 2);
  EXPECT_EQ(host.ConsoleText(), "Runtime error 002 at FileOpen.\r\n");
}

// A save through the DOS files: create, write one record, close.
uint16_t Save(const char* name, const std::vector<uint8_t>& record) {
  FileHandle file;
  FileBind(file, name);
  // The record size comes from the data, so a single write makes the whole file. The cast to 16
  // bits limits a record to 65535 bytes.
  FileCreate(file, uint16_t(record.size()));
  FileWriteRecord(file, record);
  FileClose(file);
  // Later steps run even after a failed one, so this is the number of the last step that failed,
  // or 0 when all went well.
  return TakeIoError();
}

// Lists the names directly in the folder, subfolders included. They are sorted because
// directory_iterator gives no fixed order and the tests compare whole lists.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A save that fails at any of its steps on the real disk leaves the old file as it was and no new
// file beside it; one whose folder cannot be flushed has still put the new file in place.
TEST_F(FilesTest, AFailedSaveKeepsTheOldFileWhole) {
  const std::vector<uint8_t> oldTable(140, 7);
  const std::vector<uint8_t> newTable(140, 9);
  // The steps stand in the order a save takes them. The rename divides them: a failure up to and
  // including it leaves the old table, while the folder flush comes after it, when the new table
  // already has the name.
  const struct {
    FileStep step;
    int error;
    bool saved;
  } cases[] = {
      {FileStep::kCreate, ENOSPC, false}, {FileStep::kWrite, ENOSPC, false},
      {FileStep::kWrite, EFBIG, false},   {FileStep::kSync, EIO, false},
      {FileStep::kClose, EIO, false},     {FileStep::kRename, EACCES, false},
      {FileStep::kSyncFolder, EIO, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FileStepName(c.step));
    // Put back for each case, so that none starts from what the one before left.
    folder.Write("SPINDR.REC", oldTable);
    FaultInjectingFiles faulty(SystemFiles());
    faulty.beforeStep = [&](const FileStepCall& call) {
      // An errno makes the step fail with that error and 0 lets it go ahead. Asking for onNewFile
      // as well keeps the fault away from the same kind of step on other files.
      return call.step == c.step && call.onNewFile ? c.error : 0;
    };
    ProgramOptions options{folder.Path()};
    options.fileSystem = &faulty;
    uint16_t error = 0;
    FileFailure failure;
    RunAsProgram(
        host,
        [&] {
          error = Save("SPINDR.REC", newTable);
          // Read inside the body, while the program whose failure it describes is still running,
          // and copied out for the checks below.
          failure = LastFileFailure();
        },
        options);
    EXPECT_EQ(folder.Read("SPINDR.REC"), c.saved ? newTable : oldTable);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"SPINDR.REC"});
    if (!c.saved) {
      EXPECT_NE(error, 0);
      // The failure names the file that the program asked to save, not the new file beside it on
      // which the step failed.
      EXPECT_EQ(failure.hostPath, folder / "SPINDR.REC");
      EXPECT_EQ(failure.reason, std::strerror(c.error));
    } else {
      // The save counts as done here: the rename has succeeded, so reporting an error would tell
      // the game that a table now in place was lost.
      EXPECT_EQ(error, 0);
    }
  }
}

// A name that is a folder or a named pipe is neither opened (a pipe would wait for a writer for
// ever) nor replaced, and the reason the player is told says which it is.
TEST_F(FilesTest, AFolderOrAPipeIsNeitherReadNorReplacedAndTheReasonSaysWhy) {
  struct Case {
    const char* name;
    std::string reason;
  };
  std::filesystem::create_directory(folder / "FOLDER.REC");
  std::vector<Case> cases = {{"FOLDER.REC", std::strerror(EISDIR)}};
  // Windows' folders, and the web build's emulated file system, hold no pipes.
  const bool pipes = MakeNamedPipe(folder / "PIPE.REC");
  if (pipes) cases.push_back({"PIPE.REC", "Not a regular file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t openError = 0;
    uint16_t saveError = 0;
    FileFailure openFailure;
    FileFailure saveFailure;
    Run([&] {
      FileHandle file;
      FileBind(file, c.name);
      // On POSIX, opening a pipe for reading alone waits until a writer comes, so this access is
      // the one that would hang if the kind of file were not checked first.
      FileOpen(file, 1, FileAccess::kReadOnly);
      openError = TakeIoError();
      openFailure = LastFileFailure();
      saveError = Save(c.name, std::vector<uint8_t>(140, 9));
      saveFailure = LastFileFailure();
    });
    EXPECT_EQ(openError, 5);
    EXPECT_EQ(openFailure.reason, c.reason);
    EXPECT_NE(saveError, 0);
    EXPECT_EQ(saveFailure.reason, c.reason);
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder / "FOLDER.REC"));
  if (pipes) {
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "PIPE.REC"));
  }
}

// A disk that fills up in the middle of the record: the write takes what fits and fails.
TEST(FilesOnAFullDisk, AShortWriteIsNeverPutInPlace) {
  MemoryFileSystem disk;
  ASSERT_TRUE(disk.MakeFolder("/run"));
  const std::vector<uint8_t> oldTable(140, 7);
  ASSERT_TRUE(disk.WriteFile("/run/SPINDR.REC", oldTable));
  // The old table was stored before the limit was set, so 70 bytes remain for the new file. Half
  // of the 140-byte record fits, and the short write gives 101. The old table survives because it
  // is not emptied to make room.
  disk.SetFreeBytes(70);
  ProgramOptions options{"/run"};
  options.fileSystem = &disk;
  VirtualHost host;
  uint16_t error = 0;
  RunAsProgram(
      host, [&] { error = Save("SPINDR.REC", std::vector<uint8_t>(140, 9)); }, options);
  EXPECT_EQ(error, 101);
  EXPECT_EQ(disk.ReadFile("/run/SPINDR.REC"), oldTable);
  EXPECT_EQ(disk.Names("/run"), std::vector<std::string>{"SPINDR.REC"});

  // Space again: the next save goes through.
  disk.SetFreeBytes(std::nullopt);
  RunAsProgram(
      host, [&] { error = Save("SPINDR.REC", std::vector<uint8_t>(140, 9)); }, options);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(disk.ReadFile("/run/SPINDR.REC"), std::vector<uint8_t>(140, 9));
}

TEST_F(FilesTest, ASaveWritesThroughASymbolicLinkAndKeepsTheMode) {
  std::filesystem::create_directory(folder / "keep");
  folder.Write("keep/table.rec", std::vector<uint8_t>(140, 7));
  // Tells whether the host keeps permission bits at all; the mode checks at the end run only where
  // it does.
  const bool modes = SetPermissionBits(folder / "keep/table.rec", 0600);
  std::error_code linked;
  // This call reports a refusal through the error code, so a host without symbolic links skips the
  // test. The two after it may throw, since links are known to work by then.
  std::filesystem::create_symlink("keep/table.rec", folder / "SPINDR.REC", linked);
  if (linked) GTEST_SKIP() << "no symbolic links here: " << linked.message();
  // A link to a link, and a link to a file not made yet.
  std::filesystem::create_symlink("SPINDR.REC", folder / "AGAIN.REC");
  std::filesystem::create_symlink("keep/new.rec", folder / "LATER.REC");
  Run([&] {
    EXPECT_EQ(Save("SPINDR.REC", std::vector<uint8_t>(140, 9)), 0);
    // AGAIN.REC leads to SPINDR.REC and from there to keep/table.rec, so this save replaces the 9s
    // of the one before and the file ends up holding 8s.
    EXPECT_EQ(Save("AGAIN.REC", std::vector<uint8_t>(140, 8)), 0);
    EXPECT_EQ(Save("LATER.REC", std::vector<uint8_t>(140, 6)), 0);
  });
  // A rename onto the link's own name would turn the link into a plain file and leave the table in
  // keep as it was. The new file has to take the place of the link's final target instead.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "SPINDR.REC"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "AGAIN.REC"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "LATER.REC"));
  EXPECT_EQ(folder.Read("keep/table.rec"), std::vector<uint8_t>(140, 8));
  EXPECT_EQ(folder.Read("keep/new.rec"), std::vector<uint8_t>(140, 6));
  if (modes) {
    // The save puts a new file in place of the old one, so the mode 0600 survives only if it is
    // carried over.
    EXPECT_EQ(PermissionBits(folder / "keep/table.rec"), 0600u);
    // A file made anew gets what any new file of the user's gets, and its owner may always write
    // it.
    EXPECT_EQ(PermissionBits(folder / "keep/new.rec"), NewFilePermissionBits() | 0600u);
  }
  EXPECT_EQ(Entries(folder / "keep"), (std::vector<std::string>{"new.rec", "table.rec"}));
}

TEST_F(FilesTest, ALinkThatLoopsGives3) {
  std::error_code linked;
  // The link points at its own name, so following it never reaches a file, and the create has to
  // give up rather than go round for ever.
  std::filesystem::create_symlink("LOOP.REC", folder / "LOOP.REC", linked);
  if (linked) GTEST_SKIP() << "no symbolic links here: " << linked.message();
  uint16_t error = 0;
  Run([&] {
    FileHandle file;
    FileBind(file, "LOOP.REC");
    FileCreate(file, 140);
    error = TakeIoError();
  });
  EXPECT_EQ(error, 3);
}

// What killed saves left behind goes at the next start, and before a save of the same file; other
// files, however alike, stay.
TEST_F(FilesTest, LeftoversOfKilledSavesAreRemovedAndNothingElse) {
  // A leftover is named with a dot, the file's name, ".new-" and six letters or digits.
  const std::vector<std::string> leftovers = {".SPINDR.REC.new-a1B2c3", ".OTHER.DAT.new-zzzzzz"};
  // Each name misses that pattern in one way or another: five characters at the end, seven, a
  // hyphen among the six, no leading dot, no file name before ".new-", or another marker
  // altogether.
  const std::vector<std::string> others = {
      ".SPINDR.REC.new-a1B2c",
      ".SPINDR.REC.new-a1B2c34",
      ".SPINDR.REC.new-a1B2-3",
      "SPINDR.REC.new-a1B2c3",
      ".new-a1B2c3",
      "notes.new",
      ".SPINDR.REC.old-a1B2c3",
  };
  for (const std::string& name : leftovers) folder.Write(name, {1});
  for (const std::string& name : others) folder.Write(name, {2});
  // The name fits the pattern, but this is a folder, so it has to stay.
  std::filesystem::create_directory(folder / ".DIR.REC.new-abcdef");
  // The empty body shows that starting the program is enough to remove leftovers, with no file
  // call made.
  Run([] {});
  std::vector<std::string> expected = others;
  expected.push_back(".DIR.REC.new-abcdef");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(folder.Path()), expected);

  // This one is there before the start and goes then. The one written inside the body appears
  // after that, so only the save of SPINDR.REC can remove it.
  folder.Write(".SPINDR.REC.new-XXXXXX", {1});
  Run([&] {
    folder.Write(".SPINDR.REC.new-YYYYYY", {1});  // left while the program ran
    EXPECT_EQ(Save("SPINDR.REC", std::vector<uint8_t>(140, 9)), 0);
  });
  expected.push_back("SPINDR.REC");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(folder.Path()), expected);
}

TEST_F(FilesTest, AReadOnlyFileOpensForReadingOnly) {
  folder.Write("SPINDRP.DAT", {1, 2, 3});
  MakeReadOnly(folder / "SPINDRP.DAT");
  folder.Write("NOREAD.DAT", {1, 2, 3});
  const bool unreadable = MakeUnreadable(folder / "NOREAD.DAT");
  Run([&] {
    FileHandle file;
    FileBind(file, "SPINDRP.DAT");
    FileOpen(file, 1);
    EXPECT_EQ(TakeIoError(), 5) << "the run-time's open asks for writing too";
    FileOpen(file, 1, FileAccess::kReadOnly);
    EXPECT_EQ(TakeIoError(), 0);
    std::array<uint8_t, 3> bytes{};
    FileReadBlock(file, bytes, 3);
    EXPECT_EQ(TakeIoError(), 0);
    EXPECT_EQ(bytes, (std::array<uint8_t, 3>{1, 2, 3}));
    // The handle is open, so the refusal is the 5 of denied access and not the 103 of a closed
    // handle, and the close that follows still succeeds.
    FileWriteRecord(file, bytes);
    EXPECT_EQ(TakeIoError(), 5);
    FileClose(file);
    EXPECT_EQ(TakeIoError(), 0);

    FileBind(file, "MISSING.DAT");
    FileOpen(file, 1, FileAccess::kReadOnly);
    EXPECT_EQ(TakeIoError(), 2);
    if (unreadable) {
      FileBind(file, "NOREAD.DAT");
      FileOpen(file, 1, FileAccess::kReadOnly);
      EXPECT_EQ(TakeIoError(), 5);
    }
  });
}

TEST_F(FilesTest, RenameAndEraseAsDosDoes) {
  folder.Write("SPINDR.REC", {1});
  folder.Write("SPINDR.BAK", {2});
  Run([&] {
    FileHandle file;
    FileBind(file, "SPINDR.REC");
    // On POSIX a plain rename would replace SPINDR.BAK without a word, so the taken name has to be
    // checked for. After the refusal the handle still stands for SPINDR.REC, and the same call
    // succeeds once the other file is erased.
    FileRename(file, "SPINDR.BAK");
    EXPECT_EQ(TakeIoError(), 5) << "the new name is taken";
    FileHandle old;
    FileBind(old, "SPINDR.BAK");
    FileErase(old);
    EXPECT_EQ(TakeIoError(), 0);
    FileErase(old);
    EXPECT_EQ(TakeIoError(), 2);
    FileRename(file, "SPINDR.BAK");
    EXPECT_EQ(TakeIoError(), 0);
  });
  EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"SPINDR.BAK"});
  EXPECT_EQ(folder.Read("SPINDR.BAK"), std::vector<uint8_t>{1});
}

TEST_F(FilesTest, AFailureIsReportedOnStandardErrorNotTheConsole) {
  std::filesystem::permissions(
      folder.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  FaultInjectingFiles faulty(SystemFiles());
  // The create fails with EROFS whoever runs the test. The folder's permissions alone would stop
  // an ordinary user with a different error and would not stop root.
  faulty.beforeStep = [](const FileStepCall& call) {
    return call.step == FileStep::kCreate ? EROFS : 0;
  };
  ProgramOptions options{folder.Path()};
  options.fileSystem = &faulty;
  RunAsProgram(
      host,
      [] {
        // Save has already taken the error number when the report is made, so the report draws on
        // the recorded failure, which outlives the pending number.
        Save("SPINDR.REC", std::vector<uint8_t>(140, 9));
        ReportFileFailure("the high-score table was not saved");
      },
      options);
  EXPECT_EQ(host.ConsoleText(), "");
  EXPECT_EQ(host.ErrorText(),
            "Spindropper: the high-score table was not saved: " + (folder / "SPINDR.REC").string() +
                ": " + std::strerror(EROFS) + "\n");
}

// The memory-backed disk answers as the real one does for what the DOS files ask of it.
TEST(MemoryFileSystemTest, AnswersAsTheDiskDoes) {
  MemoryFileSystem disk;
  ASSERT_TRUE(disk.MakeFolder("/run"));
  ASSERT_TRUE(disk.WriteFile("/run/DATA.BIN", std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(disk.WriteFile("/run/LOCKED.BIN", std::vector<uint8_t>{1}, 0444));
  ASSERT_TRUE(disk.MakeFolder("/run/FOLDER"));
  ASSERT_TRUE(disk.MakeLink("/run/LINK.BIN", "DATA.BIN"));
  // Writing a file does not make the folders above it, so a missing parent fails as it would on a
  // real disk.
  EXPECT_FALSE(disk.WriteFile("/nowhere/X", std::vector<uint8_t>{}));
  ProgramOptions options{"/run"};
  options.fileSystem = &disk;
  VirtualHost host;
  RunAsProgram(
      host,
      [&] {
        const struct {
          const char* name;
          uint16_t error;
        } cases[] = {
            {"DATA.BIN", 0},   {"data.bin", 0}, {"MISSING.BIN", 2}, {"NOPE/DATA.BIN", 3},
            {"LOCKED.BIN", 5}, {"FOLDER", 5},   {"LINK.BIN", 0},
        };
        for (const auto& c : cases) {
          FileHandle file;
          FileBind(file, c.name);
          FileOpen(file, 1);
          EXPECT_EQ(TakeIoError(), c.error) << c.name;
          // After an open that failed, this close sets 103 itself, so the number is taken and
          // dropped before the next case.
          FileClose(file);
          TakeIoError();
        }
        FileHandle file;
        FileBind(file, "LINK.BIN");
        FileOpen(file, 1);
        EXPECT_EQ(FileLength(file), 3);
        // From offset 1 only two of the four bytes asked for exist, 2 and 3. They are still
        // delivered, so bytes[1] is 3 although the read gives 100.
        FileSeek(file, 1);
        std::array<uint8_t, 4> bytes{};
        FileReadBlock(file, bytes, 4);
        EXPECT_EQ(TakeIoError(), 100);
        EXPECT_EQ(bytes[1], 3);
        FileClose(file);
        EXPECT_EQ(Save("LINK.BIN", std::vector<uint8_t>(4, 5)), 0);
        EXPECT_EQ(FindInCurrentDirectory("folder").Utf8(), "");
        EXPECT_EQ(FindInCurrentDirectory("locked.bin").Utf8(), "locked.bin");
      },
      options);
  EXPECT_EQ(disk.ReadFile("/run/DATA.BIN"), std::vector<uint8_t>(4, 5));
  HostFileInfo info;
  // LinkStatus looks at the link itself and does not follow it. Together with the 5s read from
  // DATA.BIN, this shows that the save replaced the target and kept the link.
  ASSERT_EQ(disk.LinkStatus("/run/LINK.BIN", info), 0);
  EXPECT_EQ(info.kind, HostFileInfo::Kind::kLink);
}

}  // namespace
