#include "game/high_scores.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "game/clock.h"
#include "platform/core/timeline.h"
#include "platform/host/keyboard/bios_keys.h"
#include "tests/game/play_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Name(const HighScoreEntry& entry) {
  return std::string(entry.name.Bytes().begin(), entry.name.Bytes().end());
}

HighScoreEntry Entry(const char* name, uint8_t hours, uint8_t minutes, uint8_t seconds) {
  HighScoreEntry entry;
  entry.name = name;
  entry.hours = hours;
  entry.minutes = minutes;
  entry.seconds = seconds;
  return entry;
}

// The record holds ten names of 11 bytes each, a length byte and ten characters, in bytes 0 to
// 109. Then come ten hours from 110, ten minutes from 120 and ten seconds from 130.
TEST(HighScoreRecord, DefaultTableHasTheRecordLayout) {
  const RecordBytes record = TableToRecord(DefaultHighScoreTable());
  for (int place = 1; place <= 10; ++place) {
    const std::size_t name = std::size_t(11 * (place - 1));
    EXPECT_EQ(record[name], 10) << place;
    EXPECT_EQ(std::string(record.begin() + long(name) + 1, record.begin() + long(name) + 11),
              "ANONIMO   ")
        << place;
    EXPECT_EQ(record[std::size_t(109 + place)], 0) << place;
    EXPECT_EQ(record[std::size_t(119 + place)], 0) << place;
    // The default times fall by 6 seconds a place, from 55 at place 1 to 1 at place 10.
    EXPECT_EQ(record[std::size_t(129 + place)], 61 - 6 * place) << place;
  }
}

TEST(HighScoreRecord, ReadsBackWhatItWrites) {
  HighScoreTable table = DefaultHighScoreTable();
  table.entries[0] = Entry("ZEZINHO   ", 1, 2, 3);
  // The last entry has the largest hour a byte can hold and a character code above 127, and both
  // must survive the round trip.
  table.entries[9] = Entry("X\x87Y       ", 255, 59, 59);
  const RecordBytes record = TableToRecord(table);
  EXPECT_EQ(record[0], 10);
  EXPECT_EQ(record[110], 1);
  EXPECT_EQ(record[120], 2);
  EXPECT_EQ(record[130], 3);
  EXPECT_EQ(record[119], 255);
  const HighScoreTable back = TableFromRecord(record);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(Name(back.entries[i]), Name(table.entries[i]));
    EXPECT_EQ(back.entries[i].hours, table.entries[i].hours);
    EXPECT_EQ(back.entries[i].minutes, table.entries[i].minutes);
    EXPECT_EQ(back.entries[i].seconds, table.entries[i].seconds);
  }
}

TEST(HighScoreRecord, LengthBytesFromDiskStayWithinTheName) {
  RecordBytes record{};
  // Letters in all the bytes make a wrong start or length visible in the names: byte 1 is 'B', so
  // a length of 3 reads "BCD".
  for (std::size_t i = 0; i < 140; ++i) record[i] = uint8_t('A' + i % 26);
  record[0] = 3;    // a short name: the bytes after it carry no meaning
  record[11] = 0;   // an empty one
  record[22] = 11;  // one too long: taken as 10, never reaching into the next name
  record[33] = 255;
  const HighScoreTable table = TableFromRecord(record);
  EXPECT_EQ(Name(table.entries[0]), "BCD");
  EXPECT_EQ(Name(table.entries[1]), "");
  EXPECT_EQ(Name(table.entries[2]), std::string(record.begin() + 23, record.begin() + 33));
  EXPECT_EQ(Name(table.entries[3]), std::string(record.begin() + 34, record.begin() + 44));
}

// A longer time ranks higher, and an equal one goes below the entry already there. In the default
// table 8 seconds beats the 7 at place 9 but not the 13 at place 8, so it gets place 9; 7 seconds
// only ties with place 9 and gets place 10.
TEST(HighScoreRanking, OnlyAShorterTimeGivesWay) {
  const HighScoreTable defaults = DefaultHighScoreTable();
  HighScoreTable hours = DefaultHighScoreTable();
  hours.entries[0] = Entry("A         ", 0, 59, 59);
  hours.entries[1] = Entry("B         ", 0, 59, 58);
  // Going from 9 to 10 hours shows that hours are compared as numbers, not digit by digit.
  HighScoreTable long_ = DefaultHighScoreTable();
  long_.entries[0] = Entry("A         ", 9, 59, 59);
  const struct {
    const HighScoreTable* table;
    uint8_t hours, minutes, seconds;
    int place;
  } cases[] = {
      {&defaults, 0, 0, 0, 0},  {&defaults, 0, 0, 1, 0},  // equal to place 10 stays below it
      {&defaults, 0, 0, 2, 10}, {&defaults, 0, 0, 7, 10}, {&defaults, 0, 0, 8, 9},
      {&defaults, 0, 0, 55, 2},  // equal to place 1
      {&defaults, 0, 0, 56, 1}, {&defaults, 0, 1, 0, 1},  {&hours, 0, 59, 59, 2},
      {&hours, 1, 0, 0, 1},     {&long_, 10, 0, 0, 1},    {&long_, 9, 59, 59, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindPlace(*c.table, c.hours, c.minutes, c.seconds), c.place)
        << int(c.hours) << ":" << int(c.minutes) << "." << int(c.seconds);
  }
  EXPECT_GT(RankingKey(1, 0, 0), RankingKey(0, 59, 59));
  // The largest key is 921599, which needs more than 16 bits.
  EXPECT_EQ(RankingKey(255, 59, 59), 255 * 3600 + 59 * 60 + 59);
}

TEST(HighScoreRanking, InsertMovesTheRestDownAndDropsTheLast) {
  HighScoreTable table = DefaultHighScoreTable();
  // Each name repeats the digit of its index, so a moved row can be recognised. The temporary
  // string ends with the statement, so the name has to keep its own bytes.
  for (int i = 0; i < 10; ++i)
    table.entries[std::size_t(i)].name = std::string_view(std::string(10, char('0' + i)));

  // Each case inserts into a fresh copy, so table stays the reference for the old order.
  HighScoreTable atTen = table;
  InsertEntry(atTen, 10, Entry("NEW       ", 0, 0, 2));
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(Name(atTen.entries[i]), Name(table.entries[i]));
  EXPECT_EQ(Name(atTen.entries[9]), "NEW       ");

  HighScoreTable atOne = table;
  InsertEntry(atOne, 1, Entry("NEW       ", 0, 1, 0));
  EXPECT_EQ(Name(atOne.entries[0]), "NEW       ");
  EXPECT_EQ(atOne.entries[0].minutes, 1);
  for (std::size_t i = 1; i < 10; ++i) {
    EXPECT_EQ(Name(atOne.entries[i]), Name(table.entries[i - 1]));
    EXPECT_EQ(atOne.entries[i].seconds, table.entries[i - 1].seconds);
  }

  HighScoreTable atFour = table;
  // Places 1 to 3 stay, the old place 4 ("3333333333") moves to 5, and "9999999999" falls off the
  // end.
  InsertEntry(atFour, 4, Entry("NEW       ", 0, 0, 40));
  EXPECT_EQ(Name(atFour.entries[2]), "2222222222");
  EXPECT_EQ(Name(atFour.entries[3]), "NEW       ");
  EXPECT_EQ(Name(atFour.entries[4]), "3333333333");
  EXPECT_EQ(Name(atFour.entries[9]), "8888888888");
}

TEST(HighScoreNameEntry, KeysEditTheName) {
  auto type = [](const std::string& keys) {
    NameEntry entry;
    for (char key : keys) ApplyNameKey(entry, uint8_t(key));
    return std::string(entry.name.Bytes().begin(), entry.name.Bytes().end());
  };
  const struct {
    std::string keys;
    std::string name;
  } cases[] = {
      {"", ""},
      {"ANA", "ANA"},
      {"AB\b", "A"},
      {"AB\b\b", ""},
      // With nothing left to remove, Backspace is a character of the name, code 8.
      {"AB\b\b\b", "\b"},
      {"\bAB", "\bAB"},
      {"\b\b", ""},  // the second takes the first back
      {"\b\bAB\b", "A"},
      {"ABCDEFGHIJKL", "ABCDEFGHIJ"},
      {"ABCDEFGHIJKL\b", "ABCDEFGHI"},  // the dropped letters are not counted twice
      {"ABCDEFGHIJKL\b\bXY", "ABCDEFGHXY"},
      {"a\x01~\x7f", "a\x01~\x7f"},  // codes without a picture are taken too
  };
  for (const auto& c : cases) EXPECT_EQ(type(c.keys), c.name) << c.keys;
}

// The table comes in row by row: each row a retrace after it is drawn and 100 ms after the one
// before it.
TEST(HighScoreScreen, RowsComeInAHundredMillisecondsApart) {
  TempFolder folder;
  WriteSolidFonts(folder.Path());
  VirtualHost host;
  std::vector<uint64_t> rowShownAt;  // the retrace at which each row was first shown
  // Looks only for the next row not yet seen, and records at most one row a frame. The test fonts
  // are solid ink, so one column of pixels is enough to find a row of text.
  host.onPresent = [&](const DisplayFrame& frame) {
    const int place = int(rowShownAt.size()) + 1;
    // The frames go on while the table waits for a key, so the search has to stop after the last
    // row.
    if (place > kHighScorePlaces) return;
    const int top = 10 * place + 25;
    for (int y = top; y < top + 5; ++y) {
      if (frame.pixels[std::size_t(y * kPageWidth + 80)] == kTextInk) {
        rowShownAt.push_back(frame.retraceIndex);
        return;
      }
    }
  };
  // The time of no length wins no place; the table then waits for an Enter that never comes.
  const int exitCode = RunWithTestSprites(
      host,
      [] {
        LoadSolidFonts();
        ResetHighScores();
        Clock() = GameClock{};
        HighScoreScreen();
      },
      ProgramOptions{folder.Path()});
  EXPECT_EQ(exitCode, 255) << host.ConsoleText();
  // This check must end the test on failure: with no rows recorded, the loop below would compare
  // nothing and pass.
  ASSERT_EQ(rowShownAt.size(), std::size_t(kHighScorePlaces));
  for (std::size_t row = 1; row < rowShownAt.size(); ++row) {
    const int64_t apartNs = RetraceStartNs(rowShownAt[row]) - RetraceStartNs(rowShownAt[row - 1]);
    // The pause, and the wait for the retrace after it.
    EXPECT_GE(apartNs, 100'000'000) << "row " << row + 1;
    // RetraceStartNs(1) stands for the length of one retrace, the most that the wait after the
    // pause may add.
    EXPECT_LT(apartNs, 100'000'000 + RetraceStartNs(1)) << "row " << row + 1;
  }
}

// In a home where the player's data folder cannot be made, every save of a game over fails: the
// default table's, the new entry's and the default table's again after it. One line names the
// folder that could not be made and why, not the record file as "No such file or directory".
TEST(HighScoreScreen, AFolderThatCannotBeMadeIsNamedOnceAGameOver) {
  TempFolder root;
  WriteSolidFonts(root.Path());
  root.Write("home", {1});  // a file where the home's folders would go
  ProgramOptions options;
  options.runFolder = root / "home" / ".local" / "share" / "spindropper";
  options.makeRunFolderOnSave = true;
  options.namedPlaces.push_back({"FONTS.DAT", root.Path()});
  VirtualHost host;
  // The name once the table has come in, then Enter for the name and for the table read back.
  host.ScheduleKeyAtRetrace(400, 'A', 0x1E);
  host.ScheduleKeyAtRetrace(800, kEnterKeystroke.character, kEnterKeystroke.scanCode);
  host.ScheduleKeyAtRetrace(1200, kEnterKeystroke.character, kEnterKeystroke.scanCode);
  const int exitCode = RunWithTestSprites(
      host,
      [] {
        LoadSolidFonts();
        ResetHighScores();
        Clock() = GameClock{};
        Clock().minutes = 1;  // place 1
        HighScoreScreen();
      },
      options);
  EXPECT_EQ(exitCode, 0) << host.ConsoleText();
  EXPECT_EQ(host.ErrorText(),
            "Spindropper: the high-score table was not saved: " + options.runFolder.string() +
                ": the folder could not be made: " + (root / "home" / ".local").string() + ": " +
                std::strerror(ENOTDIR) + "\n");
}

}  // namespace
