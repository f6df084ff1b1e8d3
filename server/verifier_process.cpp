/*
 * Plays one replay in a child process and turns what the child prints, and the way it ends, into a
 * VerifierResult. RunVerifier spawns the program between two pipes and has LimitChild set its
 * limits before any of the replay is sent. One poll loop then feeds the replay, collects the
 * output, calls keepAlive and watches the clock. After it the child is reaped, and the loop's
 * flags and the wait status decide the kind of result. Only the text of a child that exited with 0
 * goes to ReadVerifierOutput, which checks it line by line.
 */
#include "server/verifier_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace {

// More than any run's verdict: a thousand entries of some 80 characters each.
constexpr std::size_t kMostOutputBytes = 256 * 1024;

// Owns both ends of a pipe and closes what is still open on destruction, so the early returns of
// RunVerifier leave no descriptor behind. A closed end is -1: closing it again does nothing, and
// the poll loop uses that value to tell which side is finished.
class Pipe {
 public:
  Pipe() {
    // O_CLOEXEC keeps these ends out of children that other worker threads spawn. A write end
    // inherited there would stay open, and the reader would not see the end of the stream until
    // that child ended too.
    if (pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool Good() const { return ends_[0] >= 0; }
  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() {
    if (ends_[0] >= 0) close(ends_[0]);
    ends_[0] = -1;
  }
  void CloseWrite() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2];
};

VerifierResult Interrupted(std::string reason) {
  VerifierResult result;
  result.kind = VerifierResult::Kind::kInterrupted;
  result.reason = std::move(reason);
  return result;
}

// Builds a fresh result, so entries already read before a bad line do not travel with the
// rejection.
VerifierResult Rejected(std::string reason) {
  VerifierResult result;
  result.kind = VerifierResult::Kind::kRejected;
  result.reason = std::move(reason);
  return result;
}

// Succeeds only when the whole text is one number that fits the type: "12x", " 12", "+12" and an
// empty text fail, and so does a value out of range.
template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Runs of spaces give no empty words: "entry  1" yields "entry" and "1". The views point into the
// line, so they live only as long as the output text does.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// A lone "-" stands for an empty name and leaves the bytes empty. Otherwise two digits make a
// byte, up to 510 digits for 255 bytes. On failure some bytes may have been added already, so the
// caller has to drop the entry.
bool ReadHexBytes(std::string_view hex, std::vector<uint8_t>& bytes) {
  if (hex == "-") return true;
  if (hex.size() % 2 != 0 || hex.size() > 2 * 255) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    uint8_t byte = 0;
    // The end is checked as well as the error, because "4g" reads as a valid 4 that stops after
    // one digit.
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
    if (error != std::errc() || end != hex.data() + i + 2) return false;
    bytes.push_back(byte);
  }
  return true;
}

// Expects "entry" and nine fields, each checked against its range before the next is read. The
// time text is only limited in length; the comma expression stores it and lets the chain go on to
// the name.
bool ReadEntry(const std::vector<std::string_view>& words, VerifiedEntry& entry) {
  if (words.size() != 10) return false;
  return ReadNumber(words[1], entry.ordinal) && entry.ordinal >= 1 &&
         ReadNumber(words[2], entry.place) && entry.place >= 1 && entry.place <= 10 &&
         ReadNumber(words[3], entry.hours) && entry.hours >= 0 && entry.hours <= 255 &&
         ReadNumber(words[4], entry.minutes) && entry.minutes >= 0 && entry.minutes <= 255 &&
         ReadNumber(words[5], entry.seconds) && entry.seconds >= 0 && entry.seconds <= 255 &&
         ReadNumber(words[6], entry.rankingKey) && ReadNumber(words[7], entry.savedAtNs) &&
         entry.savedAtNs >= 0 && words[8].size() <= 12 &&
         (entry.timeText = std::string(words[8]), true) && ReadHexBytes(words[9], entry.nameBytes);
}

// Sets the child's limits before it reads its input.
bool LimitChild(pid_t child, const VerifierSettings& settings) {
  // Sets the limit from the parent through the child's pid, so the child need not take part.
  auto limit = [&](auto resource, rlim_t soft, rlim_t hard) {
    const rlimit value{soft, hard};
    return prlimit(child, resource, &value, nullptr) == 0;
  };
  // At the soft limit the child gets SIGXCPU, and one second later, at the hard limit, SIGKILL.
  // RunVerifier recognises both. A file size of 0 stops writes to regular files but not to the
  // output pipe.
  const rlim_t cpu = rlim_t(settings.cpuSeconds);
  bool good = limit(RLIMIT_CPU, cpu, cpu + 1) && limit(RLIMIT_FSIZE, 0, 0) &&
              limit(RLIMIT_CORE, 0, 0) && limit(RLIMIT_NOFILE, 16, 16);
  if (settings.memoryBytes > 0) {
    good = good && limit(RLIMIT_AS, rlim_t(settings.memoryBytes), rlim_t(settings.memoryBytes));
  }
  return good;
}

}  // namespace

// The grammar is any number of entries, then exactly one verdict as the last line. Whatever
// departs from it is a rejection, including text after the verdict or no verdict at all.
VerifierResult ReadVerifierOutput(std::string_view output) {
  VerifierResult result;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string_view::npos) return Rejected("the verifier's output was cut short");
    const std::string_view line = output.substr(at, end - at);
    at = end + 1;
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) return Rejected("the verifier gave an empty line");
    if (words[0] == "entry") {
      VerifiedEntry entry;
      // Entries must be numbered 1, 2, 3 without gaps: with two already read, only ordinal 3 is
      // accepted.
      if (!ReadEntry(words, entry) || entry.ordinal != int(result.entries.size()) + 1) {
        return Rejected("the verifier gave a malformed entry");
      }
      result.entries.push_back(std::move(entry));
    } else if (int exitCode = 0; words[0] == "verified" && words.size() == 2 &&
                                 ReadNumber(words[1], exitCode) && at == output.size()) {
      result.kind = VerifierResult::Kind::kVerified;
      return result;
    } else if (words[0] == "rejected" && at == output.size()) {
      // The reason is the rest of the line after the first space, taken whole so that its own
      // spacing survives.
      const std::size_t reason = line.find(' ');
      return Rejected(reason == std::string_view::npos ? "rejected"
                                                       : std::string(line.substr(reason + 1)));
    } else {
      return Rejected("the verifier gave a line it does not write");
    }
  }
  return Rejected("the verifier gave no verdict");
}

VerifierResult RunVerifier(const VerifierSettings& settings, std::string_view replay) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Pipe input;
  Pipe output;
  if (!input.Good() || !output.Good()) {
    return Interrupted(std::string("no pipe for the verifier: ") + std::strerror(errno));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates on 0 and 1 do not carry O_CLOEXEC, so they stay open in the program while the
  // original ends close.
  posix_spawn_file_actions_adddup2(&actions, input.Read(), 0);
  posix_spawn_file_actions_adddup2(&actions, output.Write(), 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  // The mask was copied while the set was empty, so the child starts with no signal blocked. The
  // same set now names SIGPIPE, which goes back to its default since an ignored signal would stay
  // ignored across exec.
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  // A process group of its own keeps signals sent to the server's group, such as a terminal's
  // Ctrl-C, from reaching the child.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  const std::string program = settings.program.string();
  const std::string dataFile = settings.dataFile.string();
  const std::string minutes = std::to_string(settings.maxGameMinutes);
  const std::string parent = std::to_string(getpid());
  const char* arguments[] = {program.c_str(), "--data",   dataFile.c_str(), "--max-game-minutes",
                             minutes.c_str(), "--parent", parent.c_str(),   nullptr};
  // The child sees this one variable and nothing of the server's environment.
  const char* environment[] = {"LC_ALL=C", nullptr};
  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, program.c_str(), &actions, &attributes,
                  const_cast<char* const*>(arguments), const_cast<char* const*>(environment));
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number, so that is what strerror gets here.
  if (spawned != 0) {
    return Interrupted("cannot start " + program + ": " + std::strerror(spawned));
  }
  // The parent must drop the child's ends: while it held the output's write end itself, read would
  // never report the end of the stream.
  input.CloseRead();
  output.CloseWrite();
  if (!LimitChild(child, settings)) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return Interrupted(std::string("cannot limit the verifier: ") + std::strerror(errno));
  }

  // Feed the replay and take the verdict at once, so that neither side can wait on the other.
  fcntl(input.Write(), F_SETFL, O_NONBLOCK);
  std::string verdict;
  std::size_t written = 0;
  bool killedByUs = false;
  bool leaseLost = false;
  std::string killReason;
  const Clock::time_point deadline = start + std::chrono::seconds(settings.wallSeconds);
  // The floor of 10 ms keeps a zero or negative setting from calling keepAlive on every turn of
  // the loop.
  const auto keepAliveEvery = std::chrono::milliseconds(std::max(settings.keepAliveMs, 10));
  Clock::time_point nextKeepAlive = start + keepAliveEvery;
  while (output.Read() >= 0) {
    // Closing the pipe is how the child learns that the replay is complete. An empty replay gets
    // there on the first turn.
    if (written == replay.size()) input.CloseWrite();
    pollfd watched[2] = {{output.Read(), POLLIN, 0}, {input.Write(), POLLOUT, 0}};
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      killedByUs = true;
      killReason =
          "the verification took longer than " + std::to_string(settings.wallSeconds) + " s";
      break;
    }
    if (settings.keepAlive && now >= nextKeepAlive) {
      nextKeepAlive = now + keepAliveEvery;
      if (!settings.keepAlive()) {
        killedByUs = true;
        leaseLost = true;
        break;
      }
    }
    // Sleeps no longer than to the nearer of the two times. The added millisecond makes up for the
    // cast rounding down: with 0.4 ms left, poll waits 1 ms instead of spinning on 0.
    const Clock::time_point wake =
        settings.keepAlive ? std::min(deadline, nextKeepAlive) : deadline;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
    // Once the input is closed only the output is watched, and watched[1].revents keeps its
    // initial 0.
    const int ready = poll(watched, input.Write() >= 0 ? 2 : 1, int(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (watched[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
      const ssize_t sent = write(input.Write(), replay.data() + written, replay.size() - written);
      if (sent > 0) {
        written += std::size_t(sent);
      } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
        written = replay.size();  // the child stopped reading: its verdict tells why
      }
    }
    if (watched[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      char buffer[8192];
      const ssize_t got = read(output.Read(), buffer, sizeof buffer);
      if (got > 0) {
        verdict.append(buffer, std::size_t(got));
        if (verdict.size() > kMostOutputBytes) {
          killedByUs = true;
          killReason = "the verifier wrote more than a verdict";
          break;
        }
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // This sets the descriptor to -1, which ends the loop.
        output.CloseRead();
      }
    }
  }
  if (killedByUs) kill(child, SIGKILL);
  input.CloseWrite();
  output.CloseRead();

  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // Seconds and microseconds are summed apart: 1.6 s user and 0.7 s system give 1000 + 1300 = 2300
  // ms.
  const int64_t cpuMs = (int64_t(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000 +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  VerifierResult result;
  // Must come before the killedByUs test, since a lost lease sets both flags and is no verdict on
  // the replay.
  if (leaseLost) {
    result = Interrupted("the lease was lost: another worker has the replay");
  } else if (killedByUs) {
    result = Rejected(killReason);
  } else if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    // SIGKILL alone does not tell who sent it. With cpuSeconds at 30, it counts as the CPU limit
    // from 30000 ms used.
    if (signal == SIGXCPU || (signal == SIGKILL && cpuMs >= settings.cpuSeconds * 1000)) {
      result = Rejected("the verification took more than " + std::to_string(settings.cpuSeconds) +
                        " s of CPU");
    } else if (signal == SIGKILL) {
      // Not by us and not for its CPU: the system's (out of memory, shutting down).
      result = Interrupted("the verifier was killed from outside");
    } else {
      // An allocation that fails under the address space limit can end in abort, so the message
      // for SIGABRT names the limit: 1 << 30 bytes shows as 1024 MiB.
      result = Rejected(
          std::string("the verifier stopped on signal ") + strsignal(signal) +
          (signal == SIGABRT && settings.memoryBytes > 0
               ? " (its memory limit is " + std::to_string(settings.memoryBytes >> 20) + " MiB)"
               : ""));
    }
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result = ReadVerifierOutput(verdict);
  } else {
    result = Interrupted("the verifier could not run (exit code " +
                         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                         "): is its data file readable?");
  }
  // Set last, because each branch above replaces the whole result.
  result.cpuMs = cpuMs;
  result.wallMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return result;
}
