/*
 * Hands RunProgram the captureless Trampoline, which calls the body kept in currentBody for the
 * length of the run.
 */
#include "tests/support/program_fixture.h"

#include <utility>

namespace {

std::function<void()> currentBody;

void Trampoline() { currentBody(); }

}  // namespace

int RunAsProgram(VirtualHost& host, std::function<void()> body, const ProgramOptions& options) {
  currentBody = std::move(body);
  const int exitCode = RunProgram(host, Trampoline, options);
  currentBody = nullptr;
  return exitCode;
}
