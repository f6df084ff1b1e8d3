#pragma once
// The settings file's text as the desktop program reads it: only a regular file (a symbolic link
// is followed) of at most kSettingsFileMaxBytes. Anything else is named with why and never read:
// a named pipe in its place blocked the start for ever without a word, and a link to a device
// such as /dev/zero was read until the memory ran out.

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/services/host_files.h"

// Far more than a settings file of every setting with its comments takes (a few kilobytes).
inline constexpr std::size_t kSettingsFileMaxBytes = std::size_t(1) << 20;

struct SettingsFileText {
  bool exists = false;  // false: there is no file at the path, which is no fault
  std::string text;
  std::string error;  // "PATH: why" when a file is there and is not read; empty otherwise
};

SettingsFileText ReadSettingsFileText(const std::filesystem::path& path,
                                      HostFileSystem& disk = SystemFiles());
