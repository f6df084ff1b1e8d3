#include "server/verification.h"

#include <optional>

#include "game/program.h"
#include "platform/core/machine.h"
#include "platform/host/letter_case.h"
#include "platform/services/host_files.h"
#include "platform/services/memory_files.h"
#include "platform/services/program.h"
#include "replay/player.h"
#include "replay/replay_format.h"
#include "resources/resource_file_layout.h"

namespace {

constexpr const char* kRunFolder = "/run";

VerifyOutcome Rejected(std::string reason) {
  VerifyOutcome outcome;
  outcome.reason = std::move(reason);
  return outcome;
}

bool SameEntry(const HighScoreEntry& a, const HighScoreEntry& b) {
  return a.name == b.name && a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds;
}

// Watches the record file on the disk in memory: each time a save is in place, the table saved
// is set beside the one it replaced, and an entry put in by the game is taken.
class SaveWatcher {
 public:
  SaveWatcher(MemoryFileSystem& disk, const VerifyLimits& limits) : disk_(disk), limits_(limits) {
    before_ = RecordNow();
  }

  // After each save in place, and once at the end.
  void Look() {
    const std::optional<RecordBytes> now = RecordNow();
    if (now == before_) return;
    if (before_ && now) TakeEntry(TableFromRecord(*before_), TableFromRecord(*now));
    before_ = now;
  }

  std::vector<RunEntry>& Entries() { return entries_; }
  bool TooMany() const { return tooMany_; }

 private:
  // The record file as the game finds it (the exact name, else another case of it), its first
  // 140 bytes: all the game reads.
  std::optional<RecordBytes> RecordNow() const {
    std::optional<std::vector<uint8_t>> bytes =
        disk_.ReadFile(std::string(kRunFolder) + "/" + kRecordFileName);
    if (!bytes) {
      for (const std::string& name : disk_.Names(kRunFolder)) {
        if (SameIgnoringCase(name, kRecordFileName)) {
          bytes = disk_.ReadFile(std::string(kRunFolder) + "/" + name);
          break;
        }
      }
    }
    if (!bytes || bytes->size() < kRecordBytes) return std::nullopt;
    RecordBytes record{};
    std::copy_n(bytes->begin(), kRecordBytes, record.begin());
    return record;
  }

  // A save that puts a new entry in moves the entries from its place down by one, so the first
  // place that differs from the table before is the new entry's; a save of the same table, or of
  // the table made when there was none, puts none in.
  void TakeEntry(const HighScoreTable& before, const HighScoreTable& after) {
    for (int place = 1; place <= kHighScorePlaces; ++place) {
      const HighScoreEntry& entry = after.entries[std::size_t(place - 1)];
      if (SameEntry(entry, before.entries[std::size_t(place - 1)])) continue;
      if (entries_.size() >= limits_.maxEntries) {
        tooMany_ = true;
        return;
      }
      RunEntry taken;
      taken.ordinal = int(entries_.size()) + 1;
      taken.place = place;
      taken.entry = entry;
      taken.rankingKey = RankingKey(entry.hours, entry.minutes, entry.seconds);
      const ShortText time = HighScoreTimeText(entry.hours, entry.minutes, entry.seconds);
      taken.timeText = time.Utf8();
      taken.savedAtNs = MachineNowNs();
      entries_.push_back(std::move(taken));
      return;
    }
  }

  MemoryFileSystem& disk_;
  const VerifyLimits& limits_;
  std::optional<RecordBytes> before_;
  std::vector<RunEntry> entries_;
  bool tooMany_ = false;
};

std::string LastConsoleLine(const std::string& console) {
  std::size_t end = console.size();
  while (end > 0 &&
         (console[end - 1] == '\n' || console[end - 1] == '\r' || console[end - 1] == ' ')) {
    --end;
  }
  const std::size_t start = console.rfind('\n', end == 0 ? 0 : end - 1);
  return console.substr(start == std::string::npos ? 0 : start + 1,
                        end - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

VerifyOutcome VerifyReplay(std::string_view replay, std::span<const uint8_t> dataFile,
                           const VerifyLimits& limits) {
  ScriptParse parse = ParseScript(replay);
  if (!parse.Ok()) return Rejected("the replay is malformed: " + parse.error);
  Script& script = parse.script;
  const uint64_t dataHash = DataFileHash(dataFile);
  if (!script.dataFileHash) return Rejected("the replay does not name its data file");
  if (*script.dataFileHash != dataHash) {
    return Rejected("the replay was made with the data file " + HashText(*script.dataFileHash) +
                    ", the table plays " + HashText(dataHash));
  }
  // Frames to keep are the player's own business: the run plays without them.
  script.hashes.clear();
  script.pngs.clear();
  if (LastLineNs(script) > limits.maxGameNs) {
    return Rejected("the run goes on past the table's limit of " +
                    std::to_string(limits.maxGameNs / 60'000'000'000) + " minutes of game time");
  }

  MemoryFileSystem disk;
  disk.MakeFolder(kRunFolder);
  disk.WriteFile(std::string(kRunFolder) + "/" + ResourceFile::kName, dataFile);
  for (const ScriptFile& file : script.files) {
    if (file.bytes) disk.WriteFile(std::string(kRunFolder) + "/" + file.name, *file.bytes);
  }
  // The disk is made: the replay's own checks of the run folder have nothing left to do.
  script.files.clear();
  script.dataFileHash.reset();

  SaveWatcher watcher(disk, limits);
  FaultInjectingFiles watched(disk);
  watched.beforeStep = [&](const FileStepCall& call) {
    // The folder is flushed once the new record file is renamed into place.
    if (call.step == FileStep::kSyncFolder && call.onNewFile) watcher.Look();
    return 0;
  };

  RunSettings settings;
  settings.entry = SpindropperMain;
  settings.runFolder = kRunFolder;
  settings.fileSystem = &watched;
  const RunResult result = RunScript(script, settings);
  if (!result.refusal.empty()) return Rejected("the replay cannot be played: " + result.refusal);
  watcher.Look();

  VerifyOutcome outcome;
  outcome.exitCode = result.exitCode;
  if (IsStop(LastProgramEnding())) {
    return Rejected("the run ended in a stop of the game, not by the player: " +
                    LastConsoleLine(result.console));
  }
  if (watcher.TooMany()) {
    return Rejected("the run made more than " + std::to_string(limits.maxEntries) + " entries");
  }
  outcome.verified = true;
  outcome.entries = std::move(watcher.Entries());
  return outcome;
}
