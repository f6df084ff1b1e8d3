#pragma once
// The desktop program's side of the world table, when the player names a server: the replays
// of earlier runs go from the outbox at once, in the background; this run asks for a ticket,
// waiting at most a second (without one it plays as always and nothing of it is sent); played
// under the ticket's seed and recorded, the run goes to the outbox after each game whose table
// took a new entry (app/world/world_run.h), and from there to the server, never making the game
// wait.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/services/program.h"
#include "replay/recorder.h"
#include "replay/world/world_api.h"
#include "replay/world/world_sender.h"

// Where the outbox is: beside the player's high-score table.
std::filesystem::path OutboxFolder(const ProgramOptions& options);

class WorldPlay {
 public:
  // Starts the sender and asks for the run's ticket. `dataFileHash` is the hash of the data file
  // the game plays with: a server that plays with another would refuse the run.
  WorldPlay(const std::string& url, WorldSeed seed, const std::filesystem::path& outbox,
            std::optional<uint64_t> dataFileHash);
  ~WorldPlay();
  WorldPlay(const WorldPlay&) = delete;
  WorldPlay& operator=(const WorldPlay&) = delete;

  // The run's ticket, when it came and the run can go with it; none otherwise.
  const std::optional<WorldTicket>& Ticket() const { return ticket_; }

  // Inside the game's save of a table with a new entry, at the machine's time `machineNs`: the
  // run so far, ended by a quit, into the outbox, to go once as much time has passed since the
  // ticket as the replay lasts.
  void EntrySaved(const ReplayRecorder& recorder, int64_t machineNs);

  // The program ended. A run the player quit goes whole, at once; what is still to go is given
  // up to `grace` before the program ends, and waits in the outbox for the next start after.
  void Ended(const ReplayRecorder* recorder, const ProgramEnding& ending,
             std::chrono::milliseconds grace);

 private:
  WorldSender sender_;
  std::optional<WorldTicket> ticket_;
  std::chrono::steady_clock::time_point ticketAt_;
  std::string runKey_;
  bool entryKept_ = false;
};
