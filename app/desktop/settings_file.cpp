#include "app/desktop/settings_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/host/utf8_path.h"

namespace {

// A file found, then not read, and why.
SettingsFileText NotRead(const std::filesystem::path& path, const std::string& why) {
  SettingsFileText result;
  result.exists = true;
  result.error = Utf8Path(path) + ": " + why;
  return result;
}

std::string TooLarge() {
  return "is larger than " + std::to_string(kSettingsFileMaxBytes / 1024) +
         " KiB, too large for a settings file";
}

}  // namespace

SettingsFileText ReadSettingsFileText(const std::filesystem::path& path, HostFileSystem& disk) {
  HostFileInfo info;
  // A missing file, or a missing folder on the way to it (a link to nothing too), is no file.
  if (const int error = disk.Status(path, info)) {
    if (error == ENOENT || error == ENOTDIR) return {};
    return NotRead(path, std::string("cannot be read: ") + std::strerror(error));
  }
  if (info.kind == HostFileInfo::Kind::kFolder)
    return NotRead(path, "is a folder, not a settings file");
  if (info.kind != HostFileInfo::Kind::kFile) {
    return NotRead(path, "is not a regular file (a named pipe or a device), so it is not read");
  }
  if (info.sizeBytes > kSettingsFileMaxBytes) return NotRead(path, TooLarge());

  int file = -1;
  if (const int error = disk.Open(path, HostOpenMode::kRead, file)) {
    return NotRead(path, std::string("cannot be read: ") + std::strerror(error));
  }
  // One byte more than is taken, so that a file grown since it was looked at is still refused.
  std::string text(kSettingsFileMaxBytes + 1, '\0');
  std::size_t have = 0;
  int error = 0;
  while (have < text.size()) {
    std::size_t done = 0;
    const std::span<uint8_t> rest(reinterpret_cast<uint8_t*>(text.data()) + have,
                                  text.size() - have);
    error = disk.Read(file, rest, done);
    if (error != 0 || done == 0) break;
    have += done;
  }
  disk.Close(file);
  if (error != 0) return NotRead(path, std::string("cannot be read: ") + std::strerror(error));
  if (have > kSettingsFileMaxBytes) return NotRead(path, TooLarge());
  text.resize(have);
  SettingsFileText result;
  result.exists = true;
  result.text = std::move(text);
  return result;
}
