/*
 * Runs the server as a child process and learns its port by polling the log that the child's
 * output goes to. The constructor spawns it, then polls until the listening line appears, the
 * child has ended or the time is up. Stop and the destructor both go through Wait, which reaps the
 * child and sets pid_ to -1, so later calls return an empty ChildEnd.
 */
#include "tests/server/server_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>

ServerProcess::ServerProcess(const std::filesystem::path& folder, std::vector<std::string> options,
                             const std::string& name)
    : log_(folder / (name + ".log")) {
  ChildSpec child;
  child.args = {SPINDROPPER_SERVER_PROGRAM, "--listen", "127.0.0.1:0"};
  child.args.insert(child.args.end(), options.begin(), options.end());
  child.folder = folder;
  child.output = log_;
  pid_ = Spawn(child);
  if (pid_ < 0) return;
  const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/");
  WaitFor(
      [&] {
        std::smatch found;
        const std::string log = Log();
        if (std::regex_search(log, found, listening)) port_ = std::stoi(found[1]);
        // A server that ended (a refusal to start) is not waited for; it stays to be reaped.
        siginfo_t ended{};
        // With WNOHANG, waitid also returns 0 when the child still runs, leaving si_pid zero,
        // hence the comparison with pid_.
        return port_ != 0 || (waitid(P_PID, id_t(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                              ended.si_pid == pid_);
      },
      std::chrono::seconds(30), std::chrono::milliseconds(10));
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) Stop(SIGKILL);
}

std::string ServerProcess::Log() const { return ReadText(log_); }

ChildEnd ServerProcess::Stop(int signal) {
  if (pid_ <= 0) return {};
  kill(pid_, signal);
  return Wait();
}

ChildEnd ServerProcess::Wait() {
  if (pid_ <= 0) return {};
  const ChildEnd end = WaitForChild(pid_);
  pid_ = -1;
  return end;
}
