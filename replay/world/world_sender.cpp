/*
 * Sends kept replays to the world table from a thread of its own. Keep writes a replay to the
 * outbox and gives it a time in due_; Run takes out the earliest one when its time comes and
 * passes it to SendOne, which files the result and returns a wait if it should go again. mutex_
 * guards the maps, counts and flags, and changed_ wakes both the thread and a waiting Finish.
 * Nothing is sent before Start, and after Finish the sender cannot be started again.
 */
#include "replay/world/world_sender.h"

#include <algorithm>

// The parameter has been moved from, so the other members read options_, which has to be declared
// before them.
WorldSender::WorldSender(Options options)
    : options_(std::move(options)), client_(options_.url), outbox_(options_.outbox) {}

// Without grace, an exchange under way is called off; what was not sent stays in the outbox for a
// later Start.
WorldSender::~WorldSender() { Finish(std::chrono::milliseconds(0)); }

void WorldSender::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return;
  started_ = true;
  outbox_.RemoveLeftovers();
  const Clock::time_point now = Clock::now();
  // Replays left from earlier runs are due at once. emplace leaves an existing entry alone, so one
  // kept before Start holds on to its own time.
  for (const std::string& key : outbox_.Waiting()) due_.emplace(key, now);
  thread_ = std::thread([this] { Run(); });
}

std::optional<std::string> WorldSender::Keep(const std::string& runKey, std::string_view replay,
                                             Clock::time_point due) {
  // On the disk first: a replay kept is safe from here on, whatever becomes of the program.
  if (std::optional<std::string> problem = outbox_.Keep(runKey, replay)) return problem;
  std::lock_guard<std::mutex> lock(mutex_);
  due_[runKey] = due;
  // A new replay of the same run starts afresh: its first retry wait is the shortest again, and
  // Finish waits for it once more.
  retryAfter_.erase(runKey);
  outcomes_[runKey] = Outcome{};
  changed_.notify_all();
  return std::nullopt;
}

// Needs mutex_ held. With `by` two seconds ahead, a fresh replay due in one second counts and one
// due in five does not. sending_ stands for the replay already taken out of due_.
bool WorldSender::NothingDue(Clock::time_point by) const {
  if (sending_) return false;
  return std::none_of(due_.begin(), due_.end(), [&](const auto& entry) {
    // A replay that failed once waits for its retry: the program does not wait for that.
    return entry.second <= by && retryAfter_.count(entry.first) == 0;
  });
}

void WorldSender::Finish(std::chrono::milliseconds grace) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_) return;
  const Clock::time_point deadline = Clock::now() + grace;
  // The wait releases the mutex, so Run can go on sending until nothing is due or the grace is
  // over.
  changed_.wait_until(lock, deadline, [&] { return stopping_ || NothingDue(deadline); });
  stopping_ = true;
  // Cuts short the exchange under way, so that the join below does not last until its timeout.
  client_.CallOff();
  changed_.notify_all();
  // Run needs the mutex to see stopping_; joining while holding it would never end.
  lock.unlock();
  if (thread_.joinable()) thread_.join();
}

WorldSender::Counts WorldSender::Sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

WorldSender::Outcome WorldSender::OutcomeOf(const std::string& runKey) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto outcome = outcomes_.find(runKey);
  // A run never kept looks the same as one kept and not yet tried.
  return outcome == outcomes_.end() ? Outcome{} : outcome->second;
}

std::optional<WorldSender::Clock::time_point> WorldSender::DueOf(const std::string& runKey) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto due = due_.find(runKey);
  // Also the case while the replay is being sent, as Run has taken its entry out.
  if (due == due_.end()) return std::nullopt;
  return due->second;
}

void WorldSender::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const auto next = std::min_element(
        due_.begin(), due_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (next == due_.end()) {
      changed_.wait(lock);
      continue;
    }
    if (next->second > Clock::now()) {
      // Keep or Finish may end this wait early, so the loop starts over and picks the earliest
      // again.
      changed_.wait_until(lock, next->second);
      continue;
    }
    // Copied because erasing invalidates `next`. The entry goes before the sending, so one found
    // afterwards can only come from a Keep meanwhile.
    const std::string key = next->first;
    due_.erase(next);
    sending_ = true;
    // The network may take seconds; without the lock, Keep and the readers go on, and SendOne can
    // lock the mutex itself.
    lock.unlock();
    const std::optional<std::chrono::seconds> again = SendOne(key);
    lock.lock();
    sending_ = false;
    // A newer replay of the run, kept meanwhile, has its own time already.
    if (again && !stopping_ && due_.count(key) == 0) {
      due_[key] = Clock::now() + *again;
    }
    changed_.notify_all();
  }
}

// Called without mutex_. Returns how long to wait before another try, or nothing when the replay
// is settled or the sender is stopping.
std::optional<std::chrono::seconds> WorldSender::SendOne(const std::string& runKey) {
  auto say = [&](const std::string& line) {
    if (options_.say) options_.say(line);
  };
  std::string problem;
  std::optional<Outbox::Taken> taken = outbox_.Take(runKey, &problem);
  if (!taken) {
    // Sent and taken out meanwhile, or being sent by another program: nothing to do. A replay
    // that cannot be read stays for the player to look at.
    if (!problem.empty()) say("a replay in the outbox cannot be read: " + problem);
    return std::nullopt;
  }
  const WorldClient::Sent sent = client_.SendReplay(taken->Replay(), options_.sendTimeoutMs);
  // Held to the end, so options_.say runs under it from here on and must not call back into the
  // methods that lock.
  std::lock_guard<std::mutex> lock(mutex_);
  switch (sent.outcome) {
    case WorldClient::Sent::Outcome::kStored:
      outbox_.Stored(*taken, sent.replayId);
      ++counts_.stored;
      outcomes_[runKey] = Outcome{Outcome::State::kStored, sent.replayId};
      retryAfter_.erase(runKey);
      toldWaiting_.erase(runKey);
      say("the world table has the run" +
          (sent.replayId.empty() ? std::string()
                                 : " (replay " + sent.replayId + ": " +
                                       ReplayFileUrl(client_.Base(), sent.replayId) + ")"));
      return std::nullopt;
    case WorldClient::Sent::Outcome::kRefused:
      outbox_.Refused(*taken, sent.reason);
      ++counts_.refused;
      outcomes_[runKey] = Outcome{Outcome::State::kRefused, sent.reason};
      retryAfter_.erase(runKey);
      say("the world table refused the run: " + sent.reason + " (kept in " +
          (outbox_.Folder() / "refused").string() + ")");
      return std::nullopt;
    case WorldClient::Sent::Outcome::kFailed: break;
  }
  ++counts_.failed;
  outcomes_[runKey] = Outcome{Outcome::State::kFailed, sent.reason};
  // An exchange called off by Finish arrives here as a failure; the replay stays in the outbox
  // without a new time.
  if (stopping_) return std::nullopt;
  // The wait doubles with each failure: a firstRetry of 30 s and a longestRetry of 300 s give 30,
  // 60, 120, 240, then 300.
  std::chrono::seconds wait = options_.firstRetry;
  if (const auto before = retryAfter_.find(runKey); before != retryAfter_.end()) {
    wait = std::min(before->second * 2, options_.longestRetry);
  }
  // The server's own wish replaces the doubled wait, between one second and longestRetry, which
  // therefore must be at least a second. A 0 becomes 1.
  if (sent.retryAfterSeconds) {
    wait = std::clamp(std::chrono::seconds(*sent.retryAfterSeconds), std::chrono::seconds(1),
                      options_.longestRetry);
  }
  retryAfter_[runKey] = wait;
  // A missing entry reads as false, so the player is told once and not at every retry.
  if (!toldWaiting_[runKey]) {
    toldWaiting_[runKey] = true;
    say("the run could not be sent to the world table (" + sent.reason + "); it waits in " +
        outbox_.Folder().string() + " and goes again later");
  }
  return wait;
}
