// The temporary run folder on Windows: a console's Ctrl+C, Ctrl+Break or closing ends the runner
// through the handler below, which removes the folder first. Only TerminateProcess, which nothing
// can catch, leaves it behind.

#include <windows.h>

#include <mutex>
#include <random>
#include <string>
#include <system_error>

#include "tools/headless/temporary_folder.h"

namespace {

// The folder to remove when the console ends the runner; empty while there is none. The handler
// runs on a thread of its own, so the two meet under the lock.
std::mutex folderLock;
std::filesystem::path folderToRemove;

BOOL WINAPI RemoveFolderAndEnd(DWORD) {
  {
    const std::lock_guard<std::mutex> lock(folderLock);
    std::error_code ignored;
    if (!folderToRemove.empty()) std::filesystem::remove_all(folderToRemove, ignored);
    folderToRemove.clear();
  }
  return FALSE;  // the system's own handler ends the process, as it would have
}

}  // namespace

TemporaryRunFolder::TemporaryRunFolder() {
  static std::mt19937_64 letters{std::random_device{}()};
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) return;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::string name = "spindropper-headless-";
    for (int i = 0; i < 6; ++i) name += kLetters[letters() % kLetters.size()];
    // Making a folder fails on a name that is taken: the folder is this runner's alone.
    if (std::filesystem::create_directory(temporary / name, error)) path_ = temporary / name;
    if (error) return;
  }
  if (path_.empty()) return;
  const std::lock_guard<std::mutex> lock(folderLock);
  folderToRemove = path_;
  ::SetConsoleCtrlHandler(RemoveFolderAndEnd, TRUE);
}

TemporaryRunFolder::~TemporaryRunFolder() {
  if (path_.empty()) return;
  ::SetConsoleCtrlHandler(RemoveFolderAndEnd, FALSE);
  const std::lock_guard<std::mutex> lock(folderLock);
  folderToRemove.clear();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
