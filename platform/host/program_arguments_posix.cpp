/*
 * Copies the arguments after argv[0]; an argc of 1 gives none.
 */
#include "platform/host/program_arguments.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc < 1 || !argv) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}
