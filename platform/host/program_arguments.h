#pragma once
// The program's command line as UTF-8 texts, without the program's name: on POSIX systems the
// arguments main() is given (program_arguments_posix.cpp); on Windows the system's own UTF-16
// command line (GetCommandLineW), as main()'s are in the system's code page, which cannot hold
// every name (program_arguments_windows.cpp).

#include <string>
#include <vector>

std::vector<std::string> ProgramArguments(int argc, char** argv);
