#include "app/world/world_run.h"

#include <algorithm>

#include "game/high_scores.h"
#include "platform/core/timeline.h"
#include "platform/host/letter_case.h"
#include "replay/replay_format.h"

namespace {

// The most of a new file kept to look at: the table is 140 bytes, and nothing else is saved.
constexpr std::size_t kMostKeptBytes = 4096;

bool IsRecordFile(const std::filesystem::path& path) {
  return SameIgnoringCase(path.filename().string(), kRecordFileName);
}

std::vector<uint8_t> DefaultRecord() {
  const RecordBytes record = TableToRecord(DefaultHighScoreTable());
  return std::vector<uint8_t>(record.begin(), record.end());
}

// The table's bytes of a file as the game reads it: its first 140.
std::vector<uint8_t> TableBytes(std::vector<uint8_t> bytes) {
  if (bytes.size() > kRecordBytes) bytes.resize(kRecordBytes);
  return bytes;
}

}  // namespace

int EntryWatchFiles::Open(const std::filesystem::path& path, HostOpenMode mode, int& file) {
  const int error = ForwardingFileSystem::Open(path, mode, file);
  if (error == 0 && IsRecordFile(path)) reading_[file];
  return error;
}

int EntryWatchFiles::Create(const std::filesystem::path& path, const HostFileInfo* like,
                            int& file) {
  const int error = ForwardingFileSystem::Create(path, like, file);
  if (error == 0) writing_[file] = {path, {}};
  return error;
}

int EntryWatchFiles::Read(int file, std::span<uint8_t> to, std::size_t& done) {
  const int error = ForwardingFileSystem::Read(file, to, done);
  if (const auto read = reading_.find(file); read != reading_.end() && error == 0) {
    std::vector<uint8_t>& bytes = read->second;
    const std::size_t keep =
        std::min(done, kMostKeptBytes - std::min(kMostKeptBytes, bytes.size()));
    bytes.insert(bytes.end(), to.begin(), to.begin() + std::ptrdiff_t(keep));
  }
  return error;
}

int EntryWatchFiles::Write(int file, std::span<const uint8_t> from, std::size_t& done) {
  const int error = ForwardingFileSystem::Write(file, from, done);
  if (const auto written = writing_.find(file); written != writing_.end() && error == 0) {
    std::vector<uint8_t>& bytes = written->second.second;
    const std::size_t keep =
        std::min(done, kMostKeptBytes - std::min(kMostKeptBytes, bytes.size()));
    bytes.insert(bytes.end(), from.begin(), from.begin() + std::ptrdiff_t(keep));
  }
  return error;
}

int EntryWatchFiles::Close(int file) {
  if (const auto read = reading_.find(file); read != reading_.end()) {
    // A whole table read is the one the game knows now; a short file is taken as none.
    if (read->second.size() >= kRecordBytes) known_ = TableBytes(std::move(read->second));
    reading_.erase(read);
  }
  if (const auto written = writing_.find(file); written != writing_.end()) {
    written_[written->second.first.string()] = std::move(written->second.second);
    writing_.erase(written);
  }
  return ForwardingFileSystem::Close(file);
}

int EntryWatchFiles::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int error = ForwardingFileSystem::Rename(from, to);
  const auto written = written_.find(from.string());
  if (written == written_.end()) return error;
  std::vector<uint8_t> saved = TableBytes(std::move(written->second));
  written_.erase(written);
  // The only file the game writes is its table, put in place of SPINDR.REC, or of the file a
  // link of that name points to. It saves it in two places only: the default table made for a
  // missing file, and the table with the name just typed, which always differs from the one it
  // was read as.
  if (error != 0 || saved.size() != kRecordBytes) return error;
  const bool entry = saved != DefaultRecord() && (!known_ || saved != *known_);
  known_ = std::move(saved);
  if (entry && onEntrySaved) onEntrySaved();
  return error;
}

int EntryWatchFiles::Remove(const std::filesystem::path& path) {
  written_.erase(path.string());
  return ForwardingFileSystem::Remove(path);
}

namespace {

// Enter, Esc and S, one a retrace, for this many retraces (8.6 s): longer than the way from the
// save to the quit's answer, which is the same for every game, some 450 retraces: the table
// faded in again (189) and its rows (80), the ready screen's banner (95) and fade (63), the
// question's slide (36).
constexpr uint64_t kEndingKeyRetraces = 600;
constexpr uint64_t kEndingKeysPerLine = 30;
// From the answer S to the program's end: the quit's three fades (63, 63 and 126 retraces), its
// half second, the question's slide before it, with a second to spare.
constexpr int64_t kQuitLastsNs = RetraceStartNs(36 + 252) + 1'500'000'000;

}  // namespace

std::string RunReplayEndedByQuit(std::string_view recorded, int64_t machineNs, int64_t* endsByNs) {
  static constexpr const char* kCycle[] = {"Enter", "Esc", "S"};
  std::string replay(recorded);
  if (!replay.empty() && replay.back() != '\n') replay += '\n';
  replay +=
      "# The run as the world table takes it after this game's table: the game was saved at " +
      ScriptTimeText(machineNs) + "; from there on Enter, Esc and S until the game quits.\n";
  const uint64_t first = RetraceIndexAt(machineNs) + 1;
  for (uint64_t line = 0; line < kEndingKeyRetraces / kEndingKeysPerLine; ++line) {
    const uint64_t at = first + line * kEndingKeysPerLine;
    replay += "key " + std::to_string(at);
    for (uint64_t key = 0; key < kEndingKeysPerLine; ++key) {
      replay += ' ';
      replay += kCycle[(line * kEndingKeysPerLine + key) % 3];
    }
    replay += '\n';
  }
  if (endsByNs) *endsByNs = RetraceStartNs(first + kEndingKeyRetraces) + kQuitLastsNs;
  return replay;
}
