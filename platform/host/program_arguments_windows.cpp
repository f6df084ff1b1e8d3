/*
 * Splits the process's command line and converts each argument after the first from UTF-16 to
 * UTF-8.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/host/program_arguments.h"

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return {};
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    // Given -1, the call counts the closing null too: "abc" gives 4, so the string gets 3 bytes.
    std::string argument(std::size_t(length > 0 ? length - 1 : 0), '\0');
    if (length > 1) {
      ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), length, nullptr, nullptr);
    }
    arguments.push_back(std::move(argument));
  }
  ::LocalFree(wide);
  return arguments;
}
