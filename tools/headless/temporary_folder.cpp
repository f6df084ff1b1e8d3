#include "tools/headless/temporary_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The folder to remove when a signal ends the runner; empty while there is none.
char folderToRemove[PATH_MAX] = "";

#ifdef __EMSCRIPTEN__
// Built for Node.js (the web build's tests), the runner gets no signals from the host's system:
// only the destructor removes the folder.
void RemoveFlatFolder(const char*) {}
#else
// Removes the folder's entries and the folder with calls a signal handler may make (the game
// writes only plain files there). Entries removed while the folder is read come up again, so it is
// read until nothing is left to remove.
void RemoveFlatFolder(const char* path) {
  const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  char buffer[4096];
  for (bool removed = true; removed;) {
    removed = false;
    lseek(folder, 0, SEEK_SET);
    for (;;) {
      const ssize_t bytes = getdents64(folder, buffer, sizeof buffer);
      if (bytes <= 0) break;
      for (ssize_t at = 0; at < bytes;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
          continue;
        }
        if (unlinkat(folder, entry->d_name, 0) == 0) removed = true;
      }
    }
  }
  close(folder);
  rmdir(path);
}
#endif

extern "C" void RemoveFolderAndEnd(int number) {
  if (folderToRemove[0] != '\0') RemoveFlatFolder(folderToRemove);
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

TemporaryRunFolder::TemporaryRunFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "spindropper-headless-XXXXXX").string();
  if (pattern.size() >= sizeof folderToRemove || !::mkdtemp(pattern.data())) return;
  path_ = pattern;
  std::memcpy(folderToRemove, pattern.c_str(), pattern.size() + 1);
  for (const int number : kEndingSignals) {
    struct sigaction current {};
    // A signal the runner was started with ignored stays ignored.
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveFolderAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    sigaction(number, &action, nullptr);
  }
}

TemporaryRunFolder::~TemporaryRunFolder() {
  if (path_.empty()) return;
  for (const int number : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == RemoveFolderAndEnd) {
      signal(number, SIG_DFL);
    }
  }
  folderToRemove[0] = '\0';
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
