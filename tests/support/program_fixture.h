#pragma once
// Runs a piece of a test as the program itself under a virtual host, so that every platform
// service behaves as in a real run: ends of the program unwind to here and give the exit code.

#include <functional>

#include "platform/host/virtual/virtual_host.h"
#include "platform/services/program.h"

int RunAsProgram(VirtualHost& host, std::function<void()> body, const ProgramOptions& options = {});
