// Fuzzing the record file SPINDR.REC, from a damaged or hand-made file on a disk that may fail
// to the high-score screen, on a disk in memory (record_file_fuzzer and
// high_score_screen_fuzzer).
//
// Input:
//   byte 0      bit 0 set when the disk holds a record file (the bytes after the time)
//   byte 1      a step that fails (byte 1 mod 10): 0 none, 1 the record file's open, 2 its read,
//               3 a save's create, 4 its write, 5 its fsync, 6 its close, 7 its rename, 8 the
//               folder's fsync, 9 a disk with only byte 2 bytes free
//   byte 2      which such step fails (1 + byte 2 mod 4), and the error number it fails with; or
//               the free bytes
//   bytes 3-5   the time survived: hours, minutes, seconds
//   the rest    the record file's bytes, then (past its 140 bytes, or all of it without a file)
//               the keys typed as the name, one a retrace (code 0 and the next byte make an
//               extended key)
//
// Each input runs the table functions on their own (the round trip through the record layout,
// the place found), then the screen's own steps with the record file as the program runs them:
// the load, every row drawn with the game's fonts, the new entry typed, the save and the load
// again: tens of microseconds an input. Built as high_score_screen_fuzzer it also runs the whole
// high-score screen on each input, fades, waits and the name entry's own key reading included:
// some milliseconds an input.
// After each run SPINDR.REC must hold, byte for byte, one of the tables the folder held on the way
// (the file it started with, the default table, the table with the new entry), never anything
// else, and still the file it started with when the first load could not read it; no new file of
// a save may be left beside it; and a load or a save that failed must have said so on standard
// error.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/libfuzzer_entry.h"
#include "game/clock.h"
#include "game/game_assets.h"
#include "game/high_scores.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "platform/host/keyboard/bios_keys.h"
#include "platform/host/virtual/virtual_host.h"
#include "platform/services/heap.h"
#include "platform/services/host_files.h"
#include "platform/services/memory_files.h"
#include "platform/services/program.h"
#include "resources/resource_file.h"
#include "text/draw_text.h"
#include "text/fonts.h"

namespace {

constexpr const char* kRunFolder = "/run";
// Built as high_score_screen_fuzzer, every input runs the whole screen too.
#ifndef SPINDROPPER_WHOLE_SCREEN
#define SPINDROPPER_WHOLE_SCREEN 0
#endif
constexpr bool kWholeScreen = SPINDROPPER_WHOLE_SCREEN != 0;
constexpr const char* kRecordPath = "/run/SPINDR.REC";
constexpr const char* kBackupPath = "/run/SPINDR.BAK";
constexpr int kErrors[] = {ENOSPC, EIO, EACCES, EROFS, EFBIG, EDQUOT, EPERM, ENOENT};

using Table = std::optional<std::vector<uint8_t>>;  // a record file's bytes, or none

struct FuzzState {
  MemoryFileSystem disk;
  int32_t firstFontPosition = 0;
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  BasicShortText<kNameLength> name;  // the name the keys type
  std::array<uint8_t, kPageBytes> page{};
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

// The first font record lies right behind the eleven sprite records at 809: each is a width and
// a height word, then width x height pixels and 5 filler bytes.
int32_t FirstFontPosition(const std::vector<uint8_t>& data) {
  std::size_t at = ResourceFile::kFirstSpriteRecordPosition;
  for (int slot = 0; slot < SpriteSlot::kCount; ++slot) {
    if (at + 4 > data.size()) Fail("the data file ends inside the sprites");
    const std::size_t width = data[at] | (data[at + 1] << 8);
    const std::size_t height = data[at + 2] | (data[at + 3] << 8);
    at += width * height + 9;
  }
  return int32_t(at);
}

void DrawTheRows() {
  Page page{fuzz.page};
  for (int place = 1; place <= kHighScorePlaces; ++place) {
    const HighScoreEntry& entry = CurrentHighScoreTable().entries[std::size_t(place - 1)];
    DrawText(80, int16_t(10 * place + 25), HighScoreRowText(place, entry), 1, page, 1, 0, 0);
  }
}

// The screen's file steps without its waits: load, the rows, the new entry, save, load again.
void StepsEntry() {
  ResetHighScores();
  ResetFontSlots();
  LoadFont(1, ResourceFile::kName, fuzz.firstFontPosition, 2);
  LoadFont(2, ResourceFile::kName, fuzz.firstFontPosition + ResourceFile::kFirstFontRecordBytes, 4);
  LoadHighScoreTable();
  DrawTheRows();
  HighScoreTable table = CurrentHighScoreTable();
  const int place = FindPlace(table, fuzz.hours, fuzz.minutes, fuzz.seconds);
  if (place == 0) return;
  InsertEntry(table, place, HighScoreEntry{fuzz.name, fuzz.hours, fuzz.minutes, fuzz.seconds});
  SaveHighScoreTable(table);
  LoadHighScoreTable();
  DrawTheRows();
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
  return found;
}

// The name the keys type, as the name entry takes them, padded to ten.
BasicShortText<kNameLength> TypedName(std::span<const uint8_t> keys) {
  NameEntry entry;
  for (std::size_t at = 0; at < keys.size(); ++at) {
    const uint8_t code = keys[at];
    if (code == BiosCharacter::kEnter) continue;
    if (code == BiosCharacter::kExtended) {
      ++at;  // its scan code: the name does not change
      continue;
    }
    ApplyNameKey(entry, code);
  }
  while (entry.name.Length() < kNameLength) entry.name.Append(' ');
  return entry.name;
}

// The table of the record with the new entry in its place, or none when it wins no place.
Table WithNewEntry(const HighScoreTable& table, const BasicShortText<kNameLength>& name) {
  const int place = FindPlace(table, fuzz.hours, fuzz.minutes, fuzz.seconds);
  if (place == 0) return std::nullopt;
  HighScoreTable inserted = table;
  InsertEntry(inserted, place, HighScoreEntry{name, fuzz.hours, fuzz.minutes, fuzz.seconds});
  const RecordBytes record = TableToRecord(inserted);
  return std::vector<uint8_t>(record.begin(), record.end());
}

std::vector<uint8_t> BytesOf(const HighScoreTable& table) {
  const RecordBytes record = TableToRecord(table);
  return {record.begin(), record.end()};
}

struct Fault {
  std::optional<FileStep> step;
  int occurrence = 0;
  int error = 0;
  int seen = 0;
  bool hit = false;
};

// Runs the entry on the disk the input describes and checks what it leaves there.
void RunAndCheck(ProgramEntry entry, std::span<const uint8_t> bytes, std::span<const uint8_t> file,
                 std::span<const uint8_t> keys, const std::vector<Table>& chain, bool shortFile) {
  const bool hasFile = (bytes[0] & 1) != 0;
  const int faultKind = bytes[1] % 10;
  MemoryFileSystem& disk = fuzz.disk;
  disk.SetFreeBytes(std::nullopt);
  disk.Remove(kRecordPath);
  disk.Remove(kBackupPath);
  if (hasFile) disk.WriteFile(kRecordPath, file);

  // The fault: a step of the record file's load or of a save, or a disk nearly full.
  FaultInjectingFiles faulty(disk);
  Fault fault;
  constexpr FileStep kSteps[] = {FileStep::kOpen,   FileStep::kRead,      FileStep::kCreate,
                                 FileStep::kWrite,  FileStep::kSync,      FileStep::kClose,
                                 FileStep::kRename, FileStep::kSyncFolder};
  if (faultKind >= 1 && faultKind <= 8) {
    fault.step = kSteps[faultKind - 1];
    fault.occurrence = 1 + bytes[2] % 4;
    fault.error = kErrors[(bytes[2] / 4) % std::size(kErrors)];
  }
  faulty.beforeStep = [&](const FileStepCall& call) {
    if (!fault.step || call.step != *fault.step) return 0;
    const bool ofTheLoad = call.step == FileStep::kOpen || call.step == FileStep::kRead;
    const bool ours = ofTheLoad ? call.path.filename() == "SPINDR.REC" : call.onNewFile;
    if (!ours || ++fault.seen != fault.occurrence) return 0;
    fault.hit = true;
    return fault.error;
  };
  if (faultKind == 9) disk.SetFreeBytes(bytes[2]);

  VirtualHost host;
  // The name is typed after the table has come in (fade and rows take under 300 retraces);
  // Enter then answers the name entry and the final table.
  uint64_t retrace = 400;
  for (std::size_t at = 0; at < keys.size(); ++at, ++retrace) {
    const uint8_t code = keys[at];
    if (code == BiosCharacter::kEnter) continue;  // Enter comes at the end
    if (code == BiosCharacter::kExtended && at + 1 < keys.size()) {
      host.ScheduleKeyAtRetrace(retrace, BiosCharacter::kExtended, keys[++at]);
    } else if (code != BiosCharacter::kExtended) {
      host.ScheduleKeyAtRetrace(retrace, code, 0);
    }
  }
  for (int enter = 0; enter < 3; ++enter) {
    host.ScheduleKeyAtRetrace(retrace + 400 * uint64_t(enter + 1), kEnterKeystroke.character,
                              kEnterKeystroke.scanCode);
  }

  ProgramOptions options;
  options.runFolder = kRunFolder;
  options.fileSystem = &faulty;
  const int exitCode = RunProgram(host, entry, options);

  // The screen returns, or waits for an Enter when the keys have run out (the closed window's
  // 255), whatever fails: a load that fails shows the table in memory.
  const bool loadFailed =
      fault.hit && (*fault.step == FileStep::kOpen || *fault.step == FileStep::kRead);
  if (exitCode != 0 && exitCode != 255) {
    std::fprintf(stderr, "exit code %d, console:\n%s\n", exitCode, host.ConsoleText().c_str());
    Fail("unexpected end of the high-score screen");
  }
  const Table record = disk.ReadFile(kRecordPath);
  if (std::find(chain.begin(), chain.end(), record) == chain.end()) {
    std::fprintf(stderr, "SPINDR.REC: %s\n",
                 record ? (std::to_string(record->size()) + " bytes").c_str() : "none");
    Fail("the record file is none of the tables the folder held");
  }
  // A table there from the start that the first load could not read is never written over.
  if (loadFailed && hasFile && !shortFile && fault.occurrence == 1 && record != chain.front()) {
    Fail("a table that could not be read was written over");
  }
  if (loadFailed && host.ErrorText().find("could not be read") == std::string::npos) {
    Fail("a table that could not be read was not reported");
  }
  // Without a fault the screen that ran to its end left the last table of all.
  const bool anyFault = fault.hit || faultKind == 9;
  if (!anyFault && exitCode == 0 && record != chain.back()) Fail("the last save is missing");
  for (const std::string& name : disk.Names(kRunFolder)) {
    if (name != ResourceFile::kName && name != "SPINDR.REC" && name != "SPINDR.BAK") {
      std::fprintf(stderr, "left in the folder: %s\n", name.c_str());
      Fail("a save left a file behind");
    }
  }
  if (shortFile && !fault.hit && faultKind != 9) {
    if (disk.ReadFile(kBackupPath) != chain.front()) Fail("the short file was not kept");
  }
  // A failed save says so on standard error, never on the console; a save that went well, or
  // whose folder alone could not be flushed, says nothing.
  const bool saveFailed = fault.hit && !loadFailed && *fault.step != FileStep::kSyncFolder;
  if (saveFailed && host.ErrorText().find("was not saved") == std::string::npos &&
      host.ErrorText().find("was not kept") == std::string::npos) {
    Fail("a failed save was not reported");
  }
  if (!anyFault && !host.ErrorText().empty()) Fail("an error reported without a fault");
  if (host.ConsoleText().find("Spindropper:") != std::string::npos) {
    Fail("an error line on the console");
  }
}

}  // namespace

int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream in(SPINDROPPER_DATA_FILE, std::ios::binary);
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (data.empty()) Fail("there is no built data file " SPINDROPPER_DATA_FILE);
  fuzz.firstFontPosition = FirstFontPosition(data);
  fuzz.disk.MakeFolder(kRunFolder);
  fuzz.disk.WriteFile(std::string(kRunFolder) + "/" + ResourceFile::kName, data, 0444);
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  if (size < 6) return -1;
  const bool hasFile = (bytes[0] & 1) != 0;
  fuzz.hours = bytes[3];
  fuzz.minutes = bytes[4];
  fuzz.seconds = bytes[5];
  const std::span<const uint8_t> rest(bytes + 6, size - 6);
  const std::span<const uint8_t> file = hasFile ? rest : rest.first(0);
  const std::span<const uint8_t> keys =
      hasFile ? (file.size() > kRecordBytes ? file.subspan(kRecordBytes) : rest.first(0)) : rest;

  // The tables the folder may hold, in the order the screen writes them.
  const BasicShortText<kNameLength> name = TypedName(keys);
  const HighScoreTable defaults = DefaultHighScoreTable();
  std::vector<Table> chain;
  const bool shortFile = hasFile && file.size() < kRecordBytes;
  if (hasFile) chain.emplace_back(std::vector<uint8_t>(file.begin(), file.end()));
  if (!hasFile || shortFile) {
    // A missing file, or a short one kept as SPINDR.BAK: the default table is saved, and the
    // new entry into it.
    chain.emplace_back(std::nullopt);
    chain.emplace_back(BytesOf(defaults));
    if (Table withEntry = WithNewEntry(defaults, name)) chain.push_back(std::move(withEntry));
  } else {
    CheckTableFunctions(file.first<kRecordBytes>());
    const HighScoreTable old = TableFromRecord(file.first<kRecordBytes>());
    if (Table withEntry = WithNewEntry(old, name)) chain.push_back(std::move(withEntry));
  }

  fuzz.name = name;
  RunAndCheck(StepsEntry, {bytes, size}, file, keys, chain, shortFile);
  if (kWholeScreen) RunAndCheck(ScreenEntry, {bytes, size}, file, keys, chain, shortFile);
  return 0;
}
