#pragma once
// A program of the build run as a child process, as a player or a script would start it: its own
// working folder, environment and output files; and shell commands run for their output.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/text_file.h"

struct ChildSpec {
  std::vector<std::string> args;  // the program first
  std::filesystem::path folder = ".";
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  std::vector<std::string> unset;                                // removed in the child
  std::filesystem::path output;  // standard output, and standard error unless given apart
  std::optional<std::filesystem::path> errors;
};

// Starts the child; its id, or -1 when it could not be started.
pid_t Spawn(const ChildSpec& spec);

struct ChildEnd {
  bool exited = false;  // by exit(), with exitCode; else killed by `signal`
  int exitCode = -1;
  int signal = 0;
};
ChildEnd WaitForChild(pid_t child);

// Polls until the condition holds or the time is up; true when it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit,
             std::chrono::milliseconds poll = std::chrono::milliseconds(20));

// A shell command's exit status (-1 when it did not exit) and standard output.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult RunCommand(const std::string& command);
// Whether the shell finds the command.
bool HaveCommand(const std::string& name);
