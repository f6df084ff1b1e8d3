#pragma once
// The outbox: the replays of runs waiting to go to the world table, kept on the player's disk
// until the server has stored them, so that a run is never lost to a network that is down, a
// server that is away, a crash or a power cut, and never sent twice as two runs.
//
//   OUTBOX/RUN.replay       a run's newest replay (RUN: 16 hexadecimal digits of its ticket's
//                           hash); a later replay of the same run, which holds all of the
//                           earlier one, takes its place
//   OUTBOX/.RUN.replay.new-NNN   being written; what a killed program leaves is removed at the
//                           next start
//   OUTBOX/refused/RUN.replay    one the server refused (a 4xx), with RUN.reason: kept for the
//                           player to look at, never sent again
//   OUTBOX/sent.log         a line for each replay the server stored: when, its id, the run
//
// Every replay goes in whole or not at all: written beside, flushed, renamed over, the folder
// flushed. A replay is taken out only once the server has answered that it stored it; a program
// killed between the server's answer and that leaves it in, and the next start sends the same
// bytes again, which the server knows as the replay it has (their ticket is the run's). Several
// programs may share one outbox: a replay being sent is locked (flock), and one replaced or taken
// out meanwhile is left alone. (outbox.cpp, over the system's calls of outbox_posix.cpp or
// outbox_windows.cpp; on Windows the lock is OUTBOX/RUN.replay.lock, a file that goes with the
// program that holds it.)

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The outbox's name for the run of a ticket.
std::string RunKeyOfTicket(std::string_view ticket);

class Outbox {
 public:
  explicit Outbox(std::filesystem::path folder);

  const std::filesystem::path& Folder() const { return folder_; }

  // Keeps the run's replay, in place of its earlier one; what went wrong, or nothing.
  std::optional<std::string> Keep(std::string_view runKey, std::string_view replay);

  // A replay waiting, locked for this program while the object lives.
  class Taken {
   public:
    Taken() = default;
    ~Taken();
    Taken(Taken&& other) noexcept;
    Taken& operator=(Taken&& other) noexcept;
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;

    const std::string& RunKey() const { return runKey_; }
    const std::string& Replay() const { return replay_; }
    const std::filesystem::path& Path() const { return path_; }

   private:
    friend class Outbox;
    std::string runKey_;
    std::string replay_;
    std::filesystem::path path_;
    int descriptor_ = -1;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
  };

  // The run keys of the replays waiting, the oldest first.
  std::vector<std::string> Waiting() const;
  // Takes a waiting replay to send it: nothing when there is none of the key any more, another
  // program is sending it, or it cannot be read (`problem` says which of the last).
  std::optional<Taken> Take(const std::string& runKey, std::string* problem = nullptr) const;

  // The server stored it: out of the outbox (unless a newer replay of the run took its place
  // meanwhile), and a line in sent.log.
  void Stored(Taken& taken, std::string_view replayId);
  // The server will never take it: into refused/, with the reason beside it.
  void Refused(Taken& taken, std::string_view reason);

  // Removes what killed writes left behind.
  void RemoveLeftovers();

 private:
  // Opens the taken replay's file, locks it for this program and reads it: false when it is gone,
  // locked by another program or cannot be read (`problem` says which of the last). The
  // system's own (outbox_posix.cpp, outbox_windows.cpp).
  bool OpenLocked(Taken& taken, std::string* problem) const;
  // Whether the path still names the very file that was taken.
  bool StillTheSame(const Taken& taken) const;

  std::filesystem::path folder_;
};
