#pragma once
// The high-score table: the ten best times with their names, kept in the record file "SPINDR.REC"
// of 140 bytes, ranked after every lost game, with a name taken when a place is won.

#include <array>
#include <cstdint>
#include <span>

#include "platform/services/short_text.h"

inline constexpr const char* kRecordFileName = "SPINDR.REC";
inline constexpr int kHighScorePlaces = 10;
inline constexpr int kNameLength = 10;
inline constexpr uint16_t kRecordBytes = 140;

struct HighScoreEntry {
  BasicShortText<kNameLength> name;  // always stored as 10 characters, padded with spaces
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
};

// Place 1 is entries[0], the best.
struct HighScoreTable {
  std::array<HighScoreEntry, kHighScorePlaces> entries{};
};

using RecordBytes = std::array<uint8_t, kRecordBytes>;

// "ANONIMO   " at 00:00.55, 00:00.49, ... 00:00.01.
HighScoreTable DefaultHighScoreTable();
// The record file's layout: the ten names as a length byte and 10 characters each, then the ten
// hours, the ten minutes and the ten seconds.
RecordBytes TableToRecord(const HighScoreTable& table);
HighScoreTable TableFromRecord(std::span<const uint8_t, kRecordBytes> record);

// The ranking key: a count of seconds.
int32_t RankingKey(uint8_t hours, uint8_t minutes, uint8_t seconds);
// The best place (1 to 10) whose time is shorter than the new one, or 0 when none is.
int FindPlace(const HighScoreTable& table, uint8_t hours, uint8_t minutes, uint8_t seconds);
// Moves the entries from the place on down by one, the last one dropping out, and puts the entry
// in the place (1 to 10).
void InsertEntry(HighScoreTable& table, int place, const HighScoreEntry& entry);

// The name being typed and the position at which Backspace removes a character.
struct NameEntry {
  BasicShortText<kNameLength> name;
  uint8_t editCount = 0;
};
// Acts on one code of an ordinary key; Enter and extended keys are the caller's.
void ApplyNameKey(NameEntry& entry, uint8_t code);

// The screen's two steps with the record file, as it runs them: the load (a missing file gives
// the default table, saved at once; a short one is kept as SPINDR.BAK and goes as missing; one
// that cannot be read leaves the table in memory as it was, and is never saved over until a load
// reads it again), and the save of a table, which becomes the one in memory.
void LoadHighScoreTable();
const HighScoreTable& CurrentHighScoreTable();
void SaveHighScoreTable(const HighScoreTable& table);
// A time as the table and the congratulations show it: "00:01.23", hours first.
ShortText HighScoreTimeText(uint8_t hours, uint8_t minutes, uint8_t seconds);
// A row as the screen draws it: "01: ANONIMO    - 00:00.55".
ShortText HighScoreRowText(int place, const HighScoreEntry& entry);

void ResetHighScores();

// After a lost game, with the clock holding the time survived: the table, the place won and the
// name, the save, and the table again as read back from the file.
void HighScoreScreen();
