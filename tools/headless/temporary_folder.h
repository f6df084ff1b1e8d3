#pragma once
// The headless runner's temporary run folder, made only when no run folder is given: a fresh
// folder in the temporary directory, removed with everything in it on every way out of the
// runner, the signals that end it (SIGINT, SIGTERM, SIGHUP, SIGQUIT) included. Only SIGKILL, which
// nothing can catch, leaves it behind. (temporary_folder.cpp; on Windows,
// temporary_folder_windows.cpp.)

#include <filesystem>

class TemporaryRunFolder {
 public:
  TemporaryRunFolder();  // Path() is empty when no folder could be made
  ~TemporaryRunFolder();
  TemporaryRunFolder(const TemporaryRunFolder&) = delete;
  TemporaryRunFolder& operator=(const TemporaryRunFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};
