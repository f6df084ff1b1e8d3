#pragma once
// An X server of the test's own, Xvfb, on a display it picks itself (-displayfd), so that tests
// starting at once never share one. -noreset: the server would otherwise reset when its last
// client leaves, and a program starting then would find no display.

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <string>

class XvfbServer {
 public:
  // Starts the server with a screen of that size ("1024x768") and waits until it answers, its own
  // output going to `log`. Display() is empty when it could not be started.
  explicit XvfbServer(const std::string& screenSize,
                      const std::filesystem::path& log = "/dev/null");
  ~XvfbServer() { Stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Ready() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }  // ":93"
  // Ends the server and waits for it; `signal` SIGKILL takes it away as a crash would.
  void Stop(int signal = SIGTERM);

 private:
  bool Start(const std::string& screenSize, const std::filesystem::path& log);

  pid_t pid_ = -1;
  std::string display_;
};
