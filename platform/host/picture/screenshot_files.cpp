#include "platform/host/picture/screenshot_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

// Creates the file only when there is none of that name: true when it did.
bool CreateNew(const std::filesystem::path& path, int& error) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    error = errno;
    return false;
  }
  ::close(descriptor);
  return true;
}

constexpr int kMostInASecond = 99;

}  // namespace

std::optional<ScreenshotFiles> ReserveScreenshotFiles(const std::filesystem::path& folder,
                                                      const std::tm& localTime,
                                                      std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ScreenshotFiles> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return fail("cannot make the folder " + folder.string() + ": " + made.message());
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "spindropper-%04d%02d%02d-%02d%02d%02d",
                localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday,
                localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
  for (int sequence = 1; sequence <= kMostInASecond; ++sequence) {
    char name[112];
    std::snprintf(name, sizeof name, "%s-%02d", stamp, sequence);
    ScreenshotFiles files{folder / (std::string(name) + ".png"),
                          folder / (std::string(name) + "-1280x960.png")};
    int failure = 0;
    if (!CreateNew(files.frame, failure)) {
      if (failure == EEXIST) continue;
      return fail("cannot write " + files.frame.string() + ": " + std::strerror(failure));
    }
    if (!CreateNew(files.picture, failure)) {
      std::error_code ignored;
      std::filesystem::remove(files.frame, ignored);
      if (failure == EEXIST) continue;
      return fail("cannot write " + files.picture.string() + ": " + std::strerror(failure));
    }
    return files;
  }
  return fail("more than " + std::to_string(kMostInASecond) + " screenshots in one second in " +
              folder.string());
}
