/*
 * Starts programs with fork and exec, collects how they ended, and runs shell commands through
 * popen. Spawn returns the child's id at once; the caller hands it to WaitForChild, which blocks
 * until the child ends, and can poll with WaitFor in between. A step that fails in the child
 * before its program runs shows only as an exit code: 120 for the folder, 121 for an output file,
 * 122 for the exec.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

pid_t Spawn(const ChildSpec& spec) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(spec.folder.c_str()) != 0) _exit(120);
  // As a terminal starts a program: every signal with its default action and none blocked.
  for (const int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ}) {
    signal(number, SIG_DFL);
  }
  // A blocked mask outlives an exec, so the program would inherit the test's own.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const std::string& name : spec.unset) unsetenv(name.c_str());
  for (const auto& [name, value] : spec.environment) setenv(name.c_str(), value.c_str(), 1);
  // Opened after the chdir, so a relative path is taken from the child's folder. O_CLOEXEC closes
  // this descriptor at the exec, while the copies that dup2 makes stay open.
  const int out = open(spec.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) _exit(121);
  int err = out;
  if (spec.errors) {
    err = open(spec.errors->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0) _exit(121);
  }
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> argv;
  for (const std::string& arg : spec.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(122);
}

ChildEnd WaitForChild(pid_t child) {
  int status = 0;
  ChildEnd end;
  if (waitpid(child, &status, 0) != child) return end;
  if (WIFEXITED(status)) {
    end.exited = true;
    end.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit,
             std::chrono::milliseconds poll) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(poll);
  }
  // One last look, so that a condition that came true during the final sleep still counts.
  return condition();
}

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool HaveCommand(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null 2>&1").status == 0;
}
