/*
 * Runs the server program as one child at a time and learns its address from what it prints. Start
 * numbers a log file for each run but hands every run the same database file, so a later run works
 * on the table an earlier one left. Log joins those files in the order of the starts, and Get
 * sends its request to the address Start found.
 */
#include "tests/support/world_server_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>

#include "replay/world/world_client.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

WorldServerProcess::WorldServerProcess(fs::path program, fs::path folder,
                                       std::vector<std::string> arguments)
    : program_(std::move(program)), folder_(std::move(folder)), arguments_(std::move(arguments)) {}

WorldServerProcess::~WorldServerProcess() { Stop(SIGKILL); }

bool WorldServerProcess::Start() {
  // A child still running is ended first, so that two never share the database.
  Stop(SIGKILL);
  ++starts_;
  const fs::path log = folder_ / ("server-" + std::to_string(starts_) + ".log");
  ChildSpec child;
  // Port 0 lets the system choose, so the real number has to be read from the log below.
  child.args = {program_.string(),
                "--listen",
                "127.0.0.1:0",
                "--database",
                (folder_ / "world.sqlite").string(),
                "--workers",
                "2"};
  child.args.insert(child.args.end(), arguments_.begin(), arguments_.end());
  child.folder = folder_;
  child.output = log;
  pid_ = Spawn(child);
  if (pid_ < 0) return false;
  // "spindropper-server: listening on http://127.0.0.1:PORT/"
  constexpr std::string_view kListening = "listening on http://127.0.0.1:";
  const bool listening = WaitFor(
      [&] {
        const std::string text = ReadText(log);
        const std::size_t at = text.find(kListening);
        if (at == std::string::npos) return waitpid(pid_, nullptr, WNOHANG) == pid_;
        const std::size_t port = at + kListening.size();
        const std::size_t end = text.find('/', port);
        // The log can be read while its line is half written; the slash shows that the port is
        // complete.
        if (end == std::string::npos) return false;
        url_ = "http://127.0.0.1:" + text.substr(port, end - port);
        return true;
      },
      std::chrono::seconds(30));
  return listening && !url_.empty();
}

void WorldServerProcess::Stop(int signal) {
  // This also keeps a pid of -1 from kill, which would signal every process the user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  // Blocks until the child is gone; the -1 after it makes another Stop, such as the destructor's,
  // do nothing.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string WorldServerProcess::Log() const {
  std::string log;
  // Numbers begin at 1, as Start counts up before it names the log.
  for (int start = 1; start <= starts_; ++start) {
    log += ReadText(folder_ / ("server-" + std::to_string(start) + ".log"));
  }
  return log;
}

std::string WorldServerProcess::Get(const std::string& path) const {
  const WorldClient client(url_);
  const WorldAnswer<std::string> got =
      client.FetchText(url_ + path, kLongestWorldReplayBytes, 10'000);
  return got.value.value_or("");
}
