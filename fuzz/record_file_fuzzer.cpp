// Fuzzing the record file SPINDR.REC, from a damaged or hand-made file on disk to the screen.
//
// Input: three bytes of the time survived (hours, minutes, seconds), then the record file's
// bytes. A file of fewer than 140 bytes must be kept as SPINDR.BAK while the screen goes on from
// the default table; bytes past the 140 are ignored by the loader and typed here as the name, one
// key per retrace (code 0 and the next byte make an extended key).
//
// Each input is checked twice: the table functions on their own (the round trip through the
// record layout, the place found, the insert), and the whole high-score screen as the program
// runs it, drawing every name with the game's fonts, under the virtual host.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "fuzz/libfuzzer_entry.h"
#include "game/clock.h"
#include "game/game_assets.h"
#include "game/high_scores.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "platform/host/bios_keys.h"
#include "platform/host/virtual/virtual_host.h"
#include "platform/services/heap.h"
#include "platform/services/program.h"
#include "resources/resource_file.h"
#include "text/fonts.h"

namespace {

namespace fs = std::filesystem;

struct FuzzState {
  fs::path runFolder;
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
};
FuzzState fuzz;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "record_file_fuzzer: %s\n", what);
  std::abort();
}

void ScreenEntry() {
  ResetClock();
  ResetHighScores();
  ResetFontSlots();
  ResetPalette();
  InitGraphics();
  SetGraphicsMode();
  AllocPage(1);
  AllocPage(2);
  // The built data file, read as the start-up reads it: the high-score screen draws with its
  // fonts and fades to its palette.
  ResetAssets();
  GameAssets& assets = Assets();
  assets.gameOverSample = HeapAlloc(ResourceFile::kGameOverSampleBytes);
  assets.shotSample = HeapAlloc(ResourceFile::kShotSampleBytes);
  PaletteTable palette{};
  LoadResources({palette, assets.sprites, assets.gameOverSample, assets.shotSample},
                [] { Fail("the built data file cannot be read"); });
  GameClock& clock = Clock();
  clock.hours = fuzz.hours;
  clock.minutes = fuzz.minutes;
  clock.seconds = fuzz.seconds;
  HighScoreScreen();
}

// Returns the place the time wins in the table of the record (0 for none).
int CheckTableFunctions(std::span<const uint8_t, kRecordBytes> record) {
  const HighScoreTable table = TableFromRecord(record);
  const RecordBytes written = TableToRecord(table);
  for (int place = 1; place <= kHighScorePlaces; ++place) {
    const std::size_t field = std::size_t(11 * (place - 1));
    const std::size_t length = std::min<std::size_t>(record[field], 10);
    if (table.entries[std::size_t(place - 1)].name.Length() != length) Fail("name length");
    for (std::size_t c = 0; c < length; ++c) {
      if (written[field + 1 + c] != record[field + 1 + c]) Fail("name bytes lost");
    }
  }
  if (TableToRecord(TableFromRecord(written)) != written) Fail("round trip");

  const int found = FindPlace(table, fuzz.hours, fuzz.minutes, fuzz.seconds);
  if (found < 0 || found > kHighScorePlaces) Fail("place out of range");
  const int32_t key = RankingKey(fuzz.hours, fuzz.minutes, fuzz.seconds);
  for (int place = 1; place <= kHighScorePlaces; ++place) {
    const HighScoreEntry& entry = table.entries[std::size_t(place - 1)];
    const int32_t entryKey = RankingKey(entry.hours, entry.minutes, entry.seconds);
    // Every entry above the place found keeps a time at least as long as the new one.
    if ((found == 0 || place < found) && entryKey < key) Fail("a shorter time above the place");
    if (place == found && entryKey >= key) Fail("the place found holds no shorter time");
  }
  if (found > 0) {
    HighScoreTable inserted = table;
    const HighScoreEntry entry{"NEW", fuzz.hours, fuzz.minutes, fuzz.seconds};
    InsertEntry(inserted, found, entry);
    const HighScoreEntry& placed = inserted.entries[std::size_t(found - 1)];
    if (placed.hours != fuzz.hours || placed.seconds != fuzz.seconds) Fail("insert");
    for (int place = found + 1; place <= kHighScorePlaces; ++place) {
      const HighScoreEntry& moved = inserted.entries[std::size_t(place - 1)];
      const HighScoreEntry& before = table.entries[std::size_t(place - 2)];
      if (moved.hours != before.hours || moved.seconds != before.seconds) Fail("insert moves");
    }
  }
  return found;
}

}  // namespace

int LLVMFuzzerInitialize(int*, char***) {
  if (!fs::exists(SPINDROPPER_DATA_FILE))
    Fail("there is no built data file " SPINDROPPER_DATA_FILE);
  std::string pattern = (fs::temp_directory_path() / "spindropper-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
  fuzz.runFolder = pattern;
  fs::copy_file(SPINDROPPER_DATA_FILE, fuzz.runFolder / ResourceFile::kName);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(fuzz.runFolder, ignored);
  });
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  if (size < 3) return -1;
  fuzz.hours = bytes[0];
  fuzz.minutes = bytes[1];
  fuzz.seconds = bytes[2];
  const std::span<const uint8_t> file(bytes + 3, size - 3);
  // A file shorter than the table is kept as SPINDR.BAK, and the screen goes on as without a
  // file, from the default table.
  const bool shortFile = file.size() < kRecordBytes;
  const HighScoreTable defaultTable = DefaultHighScoreTable();
  const RecordBytes before = shortFile ? TableToRecord(defaultTable) : [&] {
    RecordBytes record{};
    std::copy(file.begin(), file.begin() + kRecordBytes, record.begin());
    return record;
  }();
  const int found = shortFile ? FindPlace(defaultTable, fuzz.hours, fuzz.minutes, fuzz.seconds)
                              : CheckTableFunctions(file.first<kRecordBytes>());
  std::error_code ignored;
  fs::remove(fuzz.runFolder / "SPINDR.BAK", ignored);

  {
    std::ofstream out(fuzz.runFolder / "SPINDR.REC", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  VirtualHost host;
  // The name is typed after the table has come in (fade and rows take under 300 retraces);
  // Enter then answers the name entry and the final table.
  uint64_t retrace = 400;
  for (std::size_t at = kRecordBytes; at < file.size(); ++at, ++retrace) {
    const uint8_t code = file[at];
    if (code == BiosCharacter::kEnter) continue;  // Enter comes at the end
    if (code == BiosCharacter::kExtended && at + 1 < file.size()) {
      host.ScheduleKeyAtRetrace(retrace, BiosCharacter::kExtended, file[++at]);
    } else {
      host.ScheduleKeyAtRetrace(retrace, code, 0);
    }
  }
  for (int enter = 0; enter < 3; ++enter)
    host.ScheduleKeyAtRetrace(retrace + 400 * uint64_t(enter + 1), kEnterKeystroke.character,
                              kEnterKeystroke.scanCode);

  ProgramOptions options;
  options.runFolder = fuzz.runFolder;
  const int exitCode = RunProgram(host, ScreenEntry, options);
  // The screen returns, or waits for an Enter when the keys have run out (the closed window's
  // 255).
  if (exitCode != 0 && exitCode != 255) {
    std::fprintf(stderr, "exit code %d, console:\n%s\n", exitCode, host.ConsoleText().c_str());
    Fail("unexpected end of the high-score screen");
  }
  if (shortFile) {
    std::ifstream kept(fuzz.runFolder / "SPINDR.BAK", std::ios::binary);
    const std::vector<uint8_t> keptBytes{std::istreambuf_iterator<char>(kept),
                                         std::istreambuf_iterator<char>()};
    if (!std::equal(file.begin(), file.end(), keptBytes.begin(), keptBytes.end())) {
      Fail("the short record file was not kept as SPINDR.BAK");
    }
  }
  std::ifstream in(fuzz.runFolder / "SPINDR.REC", std::ios::binary);
  const std::vector<uint8_t> saved{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  if (saved.size() < kRecordBytes) Fail("the record file was left short");
  if (exitCode != 0) return 0;
  // The screen ran to its end: a won place holds the new time, and without one the file is as it
  // was.
  if (found == 0) {
    if (!std::equal(before.begin(), before.end(), saved.begin())) {
      Fail("the record file changed without a place won");
    }
  } else if (saved[std::size_t(109 + found)] != fuzz.hours ||
             saved[std::size_t(119 + found)] != fuzz.minutes ||
             saved[std::size_t(129 + found)] != fuzz.seconds) {
    Fail("the new time is not in its place in the saved file");
  }
  return 0;
}
