#pragma once
// spindropper-server run as an administrator runs it: a process of its own on a free port of
// 127.0.0.1, its log in a file, found listening by what it writes there.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

class ServerProcess {
 public:
  // Starts the server in `folder` with the options (and --listen 127.0.0.1:0); Port() is 0 when
  // it did not come to listen within half a minute.
  ServerProcess(const std::filesystem::path& folder, std::vector<std::string> options,
                const std::string& name = "server");
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  std::string Log() const;
  // Sends the signal and waits for the end.
  ChildEnd Stop(int signal);
  // Waits for the end of a server that ends by itself (a refusal to start).
  ChildEnd Wait();

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};
