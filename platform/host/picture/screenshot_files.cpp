/*
 * Claims a pair of file names for one screenshot by creating both files empty, counting up from 1
 * until a number is free for both. A number is used only when both creations succeed, so the two
 * files share one stamp and number.
 */
#include "platform/host/picture/screenshot_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/host/picture/new_file.h"
#include "platform/host/utf8_path.h"

namespace {

// The largest number that fits the two digits of %02d; a third digit would break the sorting by
// name.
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
  if (made) return fail("cannot make the folder " + Utf8Path(folder) + ": " + made.message());
  // tm counts years from 1900 and months from 0: tm_year 126 and tm_mon 11 print as 202612.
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
    if (!CreateNewFile(files.frame, failure)) {
      if (failure == EEXIST) continue;
      return fail("cannot write " + Utf8Path(files.frame) + ": " + std::strerror(failure));
    }
    if (!CreateNewFile(files.picture, failure)) {
      // The frame was created just above, so removing it loses no earlier screenshot; left behind,
      // it would be an empty file without its picture. The removal's own error is dropped, and
      // `failure` still holds the reason.
      std::error_code ignored;
      std::filesystem::remove(files.frame, ignored);
      if (failure == EEXIST) continue;
      return fail("cannot write " + Utf8Path(files.picture) + ": " + std::strerror(failure));
    }
    return files;
  }
  return fail("more than " + std::to_string(kMostInASecond) + " screenshots in one second in " +
              Utf8Path(folder));
}
