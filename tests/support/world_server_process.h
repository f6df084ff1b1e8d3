#pragma once
// The world table's real server, spindropper-server, as a test's own process on 127.0.0.1 at a
// port the system picks, over a SQLite database in a folder of the test's: for the players' side
// (the desktop program, the headless runner, the page) against the server they talk to. It can be
// stopped and started again on the same table, and killed as a crash would.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class WorldServerProcess {
 public:
  // `program` is the server's binary; `folder` holds its database, key and log. `arguments` are
  // further options (--accept-fast-runs, --web DIR).
  WorldServerProcess(std::filesystem::path program, std::filesystem::path folder,
                     std::vector<std::string> arguments = {});
  ~WorldServerProcess();
  WorldServerProcess(const WorldServerProcess&) = delete;
  WorldServerProcess& operator=(const WorldServerProcess&) = delete;

  // Starts it and waits until it says where it listens; false (its log in Log()) when it did not.
  bool Start();
  // Ends it (SIGTERM, or SIGKILL as a crash) and waits for it.
  void Stop(int signal = 15);

  // "http://127.0.0.1:PORT" of the last start.
  const std::string& Url() const { return url_; }
  std::string Log() const;

  // GET of a path of the server ("/api/v1/table"): the body, or empty when it did not answer 200.
  std::string Get(const std::string& path) const;

 private:
  std::filesystem::path program_;
  std::filesystem::path folder_;
  std::vector<std::string> arguments_;
  pid_t pid_ = -1;
  int starts_ = 0;
  std::string url_;
};
