#pragma once
// A run of the game as the world table takes it. The game is recorded as it is played; a run may
// hold many games, and the world table takes every entry a run made in the high-score table, so
// the run goes to the world table after each game whose table took a new entry. It cannot go as
// it stands then: the game is still running, and a replay that simply ends there would end, on
// the server, in the game waiting for a key that never comes, which counts as the window closed.
// So the run goes as it was up to the moment the table with the new entry was saved, and then
// ends as a player's quit does: Enter, Esc and S, one a retrace, until the game quits. None of
// them can touch the entry: the name was taken before the save, and from there on Enter leaves
// the table and the ready screen (which read and drop every other key), Esc in play asks "Quer
// mesmo parar?" and S answers it. The game quit mid-play makes no entry of its own.
//
// The game is never asked: the save is seen where the game's files meet the disk, by
// EntryWatchFiles, which lets every call through.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/services/host_files.h"

// The disk as the game sees it, watched for the saves of the high-score table.
class EntryWatchFiles final : public ForwardingFileSystem {
 public:
  explicit EntryWatchFiles(HostFileSystem& inner) : ForwardingFileSystem(inner) {}

  // Called, inside the game's save, when the table the game put in place of SPINDR.REC holds a
  // new entry: it differs from the table the game last read or saved, and is not the default
  // table made for a missing file.
  std::function<void()> onEntrySaved;

  int Open(const std::filesystem::path& path, HostOpenMode mode, int& file) override;
  int Create(const std::filesystem::path& path, const HostFileInfo* like, int& file) override;
  int Read(int file, std::span<uint8_t> to, std::size_t& done) override;
  int Write(int file, std::span<const uint8_t> from, std::size_t& done) override;
  int Close(int file) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Remove(const std::filesystem::path& path) override;

 private:
  // The bytes read from each open record file, and written to each new file, by descriptor.
  std::unordered_map<int, std::vector<uint8_t>> reading_;
  std::unordered_map<int, std::pair<std::filesystem::path, std::vector<uint8_t>>> writing_;
  // What was written to new files closed since, by their path, until renamed or removed.
  std::unordered_map<std::string, std::vector<uint8_t>> written_;
  std::optional<std::vector<uint8_t>> known_;  // the table the game last read or saved
};

// The replay of the run so far, as the world table takes it after a game's table: `recorded`
// (the recorder's lines up to now, `machineNs` of the machine's time), then the keys that end it
// by a quit. `endsByNs`, when given, is set to the machine time by which the replay is over at
// the latest: it may not go to the server before that much time has passed since its ticket.
std::string RunReplayEndedByQuit(std::string_view recorded, int64_t machineNs,
                                 int64_t* endsByNs = nullptr);
