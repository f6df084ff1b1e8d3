#pragma once
// Sends the outbox's replays to the world table on a thread of its own, so that the game never
// waits for the network: the replays left from earlier starts at once, a new one when it is due.
// A send that fails (no network, no server, the server's own trouble, too many at once) is tried
// again later, after 30 seconds and then twice as long each time up to 5 minutes (or as long as
// the server's Retry-After asks); the replay stays in the outbox meanwhile, and whatever is still
// there when the program ends goes at its next start.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "replay/world/outbox.h"
#include "replay/world/world_client.h"

class WorldSender {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    std::string url;               // the world table's server
    std::filesystem::path outbox;  // the outbox's folder
    int sendTimeoutMs = 20'000;    // one replay's send, the connection included
    std::chrono::seconds firstRetry{30};
    std::chrono::seconds longestRetry{300};
    // A line for the player (what was stored, refused, or is waiting), from the sender's thread.
    std::function<void(const std::string&)> say;
  };

  explicit WorldSender(Options options);
  ~WorldSender();
  WorldSender(const WorldSender&) = delete;
  WorldSender& operator=(const WorldSender&) = delete;

  // Starts the thread, which sends what the outbox holds from earlier starts at once.
  void Start();

  // Keeps the run's replay in the outbox at once, on the caller's thread (it is on the disk when
  // this returns, in place of the run's earlier one), and sends it once `due` has come. What went
  // wrong, or nothing.
  std::optional<std::string> Keep(const std::string& runKey, std::string_view replay,
                                  Clock::time_point due);

  // Waits at most `grace` for every replay due by then to be sent (one whose send has failed is
  // not waited for), then calls off what is under way and ends the thread. What is left stays in
  // the outbox.
  void Finish(std::chrono::milliseconds grace);

  // For tests and the headless runner: how many replays the server stored, refused, or failed
  // to take, so far.
  struct Counts {
    int stored = 0;
    int refused = 0;
    int failed = 0;
  };
  Counts Sent() const;

  // What became of a run's replay so far: waiting (not tried yet, or kept since), stored (the
  // detail is the replay's id), refused (the reason), or failed (the reason; it goes again).
  struct Outcome {
    enum class State : uint8_t { kWaiting, kStored, kRefused, kFailed };
    State state = State::kWaiting;
    std::string detail;
  };
  Outcome OutcomeOf(const std::string& runKey) const;
  // When the run's replay is to go next, if it is waiting to.
  std::optional<Clock::time_point> DueOf(const std::string& runKey) const;

 private:
  void Run();
  // Sends one replay of the outbox; when it should go again, how long after now.
  std::optional<std::chrono::seconds> SendOne(const std::string& runKey);
  // Whether every replay due by then has gone, or failed once and waits for its retry.
  bool NothingDue(Clock::time_point by) const;

  Options options_;
  WorldClient client_;
  Outbox outbox_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Clock::time_point> due_;  // the runs to send, by their key
  std::map<std::string, std::chrono::seconds> retryAfter_;
  std::map<std::string, bool> toldWaiting_;  // said once per run that it waits
  bool sending_ = false;
  bool stopping_ = false;
  bool started_ = false;
  Counts counts_;
  std::map<std::string, Outcome> outcomes_;
  std::thread thread_;
};
