#include "game/high_scores.h"

#include <optional>
#include <string>

#include "game/clock.h"
#include "graphics/display.h"
#include "graphics/lines.h"
#include "graphics/palette.h"
#include "input/keyboard_helpers.h"
#include "platform/host/keyboard/bios_keys.h"
#include "platform/services/bios_keyboard.h"
#include "platform/services/files.h"
#include "text/draw_text.h"
#include "text/fonts.h"

namespace {

constexpr const char* kDamagedRecordFileName = "SPINDR.BAK";
constexpr std::size_t kNameFieldBytes = 1 + kNameLength;
constexpr std::size_t kHoursOffset = 110;
constexpr std::size_t kMinutesOffset = 120;
constexpr std::size_t kSecondsOffset = 130;
// Each row of the table comes in after a retrace and this pause.
constexpr uint16_t kRowPauseMs = 100;
// The heading: the large font drawn 9 pixels closer than its cells, shifted up the palette.
constexpr int16_t kHeadingSpacing = -9;
constexpr uint8_t kHeadingColourOffset = 12;

struct HighScoreState {
  // What was last loaded, made or entered; until then the default table, which is what the screen
  // shows when the record file it finds cannot be read.
  HighScoreTable table = DefaultHighScoreTable();
  // The record file the last load found and could not read, and why: the saves leave it alone.
  std::optional<FileFailure> unreadFile;
};

HighScoreState highScores;

// Every save makes the file anew with the 140 bytes. The file is written beside the old one and
// renamed over it only when all of it is on the disk, so a save cut short or failed leaves the old
// table whole: the next load finds the old file, or none.
void SaveTable() {
  // A file that could not be read may hold a good table behind a fault that passes (a disk that
  // failed once, a permission put right): written over, that table would be lost for good.
  if (highScores.unreadFile) {
    const FileFailure& unread = *highScores.unreadFile;
    return ReportFileFailure("the high-score table was not saved",
                             FileFailure{unread.hostPath, "it could not be read (" + unread.reason +
                                                              "), so it is not written over"});
  }
  FileHandle file;
  FileBind(file, kRecordFileName);
  FileCreate(file, kRecordBytes);
  const RecordBytes record = TableToRecord(highScores.table);
  FileWriteRecord(file, record);
  FileClose(file);
  // The game dropped a failed save's error unseen: the name just typed was simply missing from the
  // table read back, with no word of why (a full disk, a read-only file or folder). The screens
  // stay as they are; one line on standard error names the file and the system's reason.
  if (TakeIoError() != 0) ReportFileFailure("the high-score table was not saved");
}

void MakeDefaultTable() {
  highScores.table = DefaultHighScoreTable();
  SaveTable();
}

// A record file shorter than the table stopped every game over with runtime error 100, for ever,
// until the player found out which file to delete. It is kept beside as SPINDR.BAK instead, in
// place of an older one, and the game goes on as without a file.
void KeepDamagedRecordFile(const ShortText& name) {
  FileHandle backup;
  FileBind(backup, kDamagedRecordFileName);
  if (!FindInCurrentDirectory(kDamagedRecordFileName).Empty()) FileErase(backup);
  FileHandle damaged;
  FileBind(damaged, name);
  FileRename(damaged, kDamagedRecordFileName);
  if (TakeIoError() != 0)
    ReportFileFailure("the damaged high-score table was not kept as SPINDR.BAK");
}

// A record file that is there but cannot be opened, read or closed (another user's, of mode 000;
// a disk that fails) stopped every game over with runtime error 005 or 100 before the finished
// game was entered. The game goes on as with a read-only file instead: the table it has is shown,
// one line on standard error names the file and why, and the file stays as it is.
void KeepUnreadFile() {
  highScores.unreadFile = LastFileFailure();
  ReportFileFailure("the high-score table could not be read, so the file is left as it is");
}

// The table is read whole, or kept as it was.
void LoadTable() {
  highScores.unreadFile.reset();
  const ShortText found = FindInCurrentDirectory(kRecordFileName);
  if (found.Empty()) return MakeDefaultTable();
  FileHandle file;
  FileBind(file, found);
  // The table is only read here, so the file is opened for reading only. The run-time's open asks
  // for writing too, and a read-only SPINDR.REC stopped every game over with runtime error 005;
  // now only its save fails, as any failed save does.
  FileOpen(file, kRecordBytes, FileAccess::kReadOnly);
  if (TakeIoError() != 0) return KeepUnreadFile();
  const int32_t records = FileLength(file);
  if (TakeIoError() != 0) {
    KeepUnreadFile();
    FileClose(file);
    TakeIoError();
    return;
  }
  if (records == 0) {  // not one whole record of 140 bytes
    FileClose(file);
    if (TakeIoError() != 0) return KeepUnreadFile();
    KeepDamagedRecordFile(found);
    return MakeDefaultTable();
  }
  RecordBytes record{};
  FileReadRecord(file, record);
  FileClose(file);
  if (TakeIoError() != 0) return KeepUnreadFile();
  highScores.table = TableFromRecord(record);
}

void DrawBackdrop() {
  Page backdrop = BackdropPage();
  DrawText(55, 1, "Tabela de Recordes", kLargeFont, backdrop, kHeadingSpacing, kTransparentCells,
           kHeadingColourOffset);
  // Bands of colours 23 down to 16, 25 rows each; column 0 stays black.
  for (int16_t y = 22; y <= 199; ++y) DrawLine(1, y, 319, y, uint8_t(23 - y / 25), backdrop);
}

void DrawRows() {
  for (int place = 1; place <= kHighScorePlaces; ++place) {
    const HighScoreEntry& entry = highScores.table.entries[std::size_t(place - 1)];
    DrawText(80, int16_t(10 * place + 25), HighScoreRowText(place, entry), kSmallFont,
             VisiblePage(), kOnePixelApart, kTransparentCells, kNoColourOffset);
    WaitRetrace();
    WaitMs(kRowPauseMs);
  }
}

BasicShortText<kNameLength> TakeName() {
  NameEntry entry;
  RequestKeys(KeyRequest{KeysWanted::kText, {}});
  FlushKeys();
  for (;;) {
    CopyPage(BackdropPage(), WorkPage());
    DrawText(185, 170, entry.name, kSmallFont, WorkPage(), kOnePixelApart, kTransparentCells,
             kNoColourOffset);
    CopyPage(WorkPage(), VisiblePage());
    WaitRetrace();
    const uint8_t code = ReadKeyCode();
    if (code == BiosCharacter::kEnter) break;
    if (code == BiosCharacter::kExtended) {
      ReadKeyCode();  // the scan code of an extended key: the name does not change
      continue;
    }
    ApplyNameKey(entry, code);
  }
  RequestKeys(KeyRequest{KeysWanted::kNone, {}});  // the name is in
  while (entry.name.Length() < kNameLength) entry.name.Append(' ');
  return entry.name;
}

}  // namespace

HighScoreTable DefaultHighScoreTable() {
  HighScoreTable table;
  for (int place = 1; place <= kHighScorePlaces; ++place) {
    HighScoreEntry& entry = table.entries[std::size_t(place - 1)];
    entry.name = "ANONIMO   ";
    entry.seconds = uint8_t(61 - 6 * place);
  }
  return table;
}

RecordBytes TableToRecord(const HighScoreTable& table) {
  RecordBytes record{};
  for (std::size_t i = 0; i < std::size_t(kHighScorePlaces); ++i) {
    const HighScoreEntry& entry = table.entries[i];
    const std::size_t field = kNameFieldBytes * i;
    record[field] = uint8_t(entry.name.Length());
    for (std::size_t c = 0; c < entry.name.Length(); ++c) record[field + 1 + c] = entry.name[c];
    record[kHoursOffset + i] = entry.hours;
    record[kMinutesOffset + i] = entry.minutes;
    record[kSecondsOffset + i] = entry.seconds;
  }
  return record;
}

HighScoreTable TableFromRecord(std::span<const uint8_t, kRecordBytes> record) {
  HighScoreTable table;
  for (std::size_t i = 0; i < std::size_t(kHighScorePlaces); ++i) {
    HighScoreEntry& entry = table.entries[i];
    const std::size_t field = kNameFieldBytes * i;
    // A length byte above 10 in a file from disk is taken as 10: the name never reaches into the
    // next one.
    std::size_t length = record[field];
    if (length > std::size_t(kNameLength)) length = kNameLength;
    entry.name = BasicShortText<kNameLength>::FromBytes(record.subspan(field + 1, length));
    entry.hours = record[kHoursOffset + i];
    entry.minutes = record[kMinutesOffset + i];
    entry.seconds = record[kSecondsOffset + i];
  }
  return table;
}

int32_t RankingKey(uint8_t hours, uint8_t minutes, uint8_t seconds) {
  return int32_t(hours) * 3600 + int32_t(minutes) * 60 + int32_t(seconds);
}

int FindPlace(const HighScoreTable& table, uint8_t hours, uint8_t minutes, uint8_t seconds) {
  const int32_t key = RankingKey(hours, minutes, seconds);
  // Only a shorter time gives way: a time equal to an entry's ranks below it, so the one who
  // reached it first keeps the place. The game has always ranked so.
  int found = 0;
  for (int place = kHighScorePlaces; place >= 1; --place) {
    const HighScoreEntry& entry = table.entries[std::size_t(place - 1)];
    if (RankingKey(entry.hours, entry.minutes, entry.seconds) < key) found = place;
  }
  return found;
}

void InsertEntry(HighScoreTable& table, int place, const HighScoreEntry& entry) {
  for (int from = kHighScorePlaces - 1; from >= place; --from) {
    table.entries[std::size_t(from)] = table.entries[std::size_t(from - 1)];
  }
  table.entries[std::size_t(place - 1)] = entry;
}

void ApplyNameKey(NameEntry& entry, uint8_t code) {
  // The count of an eleventh letter, which was dropped, comes back to 10 before the next key.
  if (entry.editCount > kNameLength) entry.editCount = kNameLength;
  if (code == BiosCharacter::kBackspace && entry.editCount >= 1) {
    // Backspace removes the character at the edit count, counted from 1.
    entry.name.Erase(std::size_t(entry.editCount - 1));
    --entry.editCount;
    return;
  }
  // Any other code is taken, codes without a picture in the font too. So is a Backspace with
  // nothing left to remove, as the game always took it: it goes into the name as code 8, which
  // takes a cell and draws nothing, and the next Backspace takes it back. An eleventh character
  // is dropped, though it still counts until the count is brought back to 10.
  entry.name.Append(code);
  ++entry.editCount;
}

void LoadHighScoreTable() { LoadTable(); }

const HighScoreTable& CurrentHighScoreTable() { return highScores.table; }

void SaveHighScoreTable(const HighScoreTable& table) {
  highScores.table = table;
  SaveTable();
}

ShortText HighScoreTimeText(uint8_t hours, uint8_t minutes, uint8_t seconds) {
  return TwoDigitText(hours) + ":" + TwoDigitText(minutes) + "." + TwoDigitText(seconds);
}

ShortText HighScoreRowText(int place, const HighScoreEntry& entry) {
  return TwoDigitText(uint16_t(place)) + ": " + entry.name + " - " +
         HighScoreTimeText(entry.hours, entry.minutes, entry.seconds);
}

void ResetHighScores() { highScores = HighScoreState{}; }

void HighScoreScreen() {
  GameClock& clock = Clock();
  clock.frozen = true;
  // The screen loads and saves up to twice each: a fault met at every step is told once.
  ForgetReportedFileFailures();
  bool entryTaken = false;
  for (;;) {
    ClearPage(WorkPage(), 0);
    ClearPage(BackdropPage(), 0);
    ClearPage(VisiblePage(), 0);
    LoadTable();
    FadeOut(kWholeFadeSteps, 0, 0);
    DrawBackdrop();
    CopyPage(BackdropPage(), VisiblePage());
    FadeIn(kWholeFadeSteps, 3, 0);
    DrawRows();

    const int place = FindPlace(highScores.table, clock.hours, clock.minutes, clock.seconds);
    if (entryTaken || place == 0) break;

    DrawText(80, 150, "VOC^E FICOU NA " + TwoDigitText(uint16_t(place)) + " POSIC,{AO!!! ",
             kSmallFont, VisiblePage(), kOnePixelApart, kTransparentCells, kNoColourOffset);
    DrawText(115, 160, HighScoreTimeText(clock.hours, clock.minutes, clock.seconds), kSmallFont,
             VisiblePage(), kOnePixelApart, kTransparentCells, kNoColourOffset);
    DrawText(45, 170, "ENTRE COM O SEU NOME : ", kSmallFont, VisiblePage(), kOnePixelApart,
             kTransparentCells, kNoColourOffset);
    CopyPage(VisiblePage(), BackdropPage());

    HighScoreEntry entry;
    entry.name = TakeName();
    entry.hours = clock.hours;
    entry.minutes = clock.minutes;
    entry.seconds = clock.seconds;
    InsertEntry(highScores.table, place, entry);
    SaveTable();
    entryTaken = true;
  }
  FlushKeys();
  WaitEnter();
}
