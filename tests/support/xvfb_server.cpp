#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>
#include <thread>

#include "tests/support/child_process.h"

XvfbServer::XvfbServer(const std::string& screenSize, const std::filesystem::path& log) {
  // Servers that start at the same moment (tests run in parallel) may reach for the same display
  // number: the one that loses ends, and is started again.
  for (int attempt = 0; attempt < 5 && !Start(screenSize, log); ++attempt) {
  }
}

bool XvfbServer::Start(const std::string& screenSize, const std::filesystem::path& log) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_ = fork();
  if (pid_ == 0) {
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // no server outlives a test that was killed
#endif
    close(fds[0]);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = screenSize + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c = 0;
  while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) {
    const std::string display = ":" + number;
    // It may take a moment more before it takes connections.
    const bool canAsk = HaveCommand("xdpyinfo");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;  // it ended
      if (!canAsk || RunCommand("xdpyinfo -display " + display + " >/dev/null 2>&1").status == 0) {
        display_ = display;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  Stop(SIGKILL);
  return false;
}

void XvfbServer::Stop(int signal) {
  if (pid_ > 0) {
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  display_.clear();
}
