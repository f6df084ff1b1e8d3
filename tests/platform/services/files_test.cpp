#include "platform/services/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <vector>

#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the body as the program with the folder as its current directory.
class FilesTest : public ::testing::Test {
 protected:
  int Run(std::function<void()> body) {
    return RunAsProgram(host, std::move(body), ProgramOptions{folder.Path()});
  }
  TempFolder folder;
  VirtualHost host;
};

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
      EXPECT_EQ(TakeIoError(), 103);
    }
  });
}

TEST_F(FilesTest, RecordsCountPositionsAndSizes) {
  std::vector<uint8_t> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  folder.Write("RECORDS.BIN", bytes);
  Run([&] {
    FileHandle file;
    FileBind(file, "RECORDS.BIN");
    FileOpen(file, 140);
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
    FileSeek(file, -10);
    FileReadRecord(file, record);
    EXPECT_EQ(TakeIoError(), 100);
    FileClose(file);
    EXPECT_EQ(TakeIoError(), 0);
  });
}

TEST_F(FilesTest, CreateReplacesTheFileOnlyWhenItIsClosed) {
  folder.Write("SPINDR.REC", std::vector<uint8_t>(140, 7));
  // The program ends between create and close: the old file stays whole.
  Run([&] {
    FileHandle file;
    FileBind(file, "SPINDR.REC");
    FileCreate(file, 140);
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
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "no new file is left beside the record file";
}

TEST_F(FilesTest, CreateOfAReadOnlyFileGives5AndLeavesIt) {
  folder.Write("SPINDR.REC", {1});
  ::chmod((folder / "SPINDR.REC").c_str(), 0444);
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
  std::filesystem::create_directory(folder / "SPINDRP.DAT");
  Run([&] {
    EXPECT_EQ(FindInCurrentDirectory("SPINDR.REC").Utf8(), "SPINDR.REC");
    EXPECT_EQ(FindInCurrentDirectory("Spindr.Rec").Utf8(), "Spindr.Rec");
    EXPECT_TRUE(FindInCurrentDirectory("SPINDRP.DAT").Empty());
    EXPECT_TRUE(FindInCurrentDirectory("NONE.REC").Empty());
    FileHandle file;
    FileBind(file, "NONE.REC");
    FileOpen(file, 1);
    FindInCurrentDirectory("NONE.REC");
    EXPECT_EQ(TakeIoError(), 2) << "the search leaves the pending error alone";
  });
}

TEST_F(FilesTest, IoCheckStopsWithThePendingNumberAndThePlaceThatFailed) {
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

}  // namespace
