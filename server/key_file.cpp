/*
 * Gets the ticket key from its file, creating the file first if it is absent. LoadOrMakeKeyFile
 * picks the way, MakeKeyFile writes, and ReadKeyFile checks and decodes. A key just made is read
 * back from the path too, so the instance that made it and one that lost the race use the same
 * bytes. Processes are kept apart by link alone; there is no lock.
 */
#include "server/key_file.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "replay/replay_format.h"

namespace {

namespace fs = std::filesystem;

std::string Reason(const fs::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

KeyFileResult ReadKeyFile(const fs::path& path) {
  KeyFileResult result;
  // The checks below use this descriptor, not the path, so they hold for the very file that is
  // read even if the path is replaced meanwhile.
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    result.error = Reason(path, errno);
    return result;
  }
  struct stat info {};
  if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(file);
    result.error = path.string() + " is not a regular file";
    return result;
  }
  // 077 covers the group's and others' bits: 0640 leaves 040 and is refused, while 0600 and 0400
  // leave nothing.
  if ((info.st_mode & 077) != 0) {
    close(file);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    result.error = path.string() + " may be read or written by others than its owner (mode " +
                   mode + "); a ticket key must be kept to its owner: chmod 600 " + path.string();
    return result;
  }
  // Larger than a key and its line end, so that an overlong file shows: 200 digits arrive as 130,
  // not 64, and fail the size check.
  char text[130];
  const ssize_t length = read(file, text, sizeof text);
  close(file);
  // A failed read gives an empty text, which is refused like any other wrong length.
  std::string_view content(text, length > 0 ? std::size_t(length) : 0);
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
    content.remove_suffix(1);
  }
  std::array<uint8_t, kTicketKeyBytes> key{};
  bool good = content.size() == 2 * key.size();
  for (std::size_t i = 0; good && i < key.size(); ++i) {
    const int high = HexValue(content[2 * i]);
    const int low = HexValue(content[2 * i + 1]);
    good = high >= 0 && low >= 0;
    // "a3" gives 10 << 4 | 3, that is 0xa3. After a bad digit the value is meaningless, but `good`
    // stops the loop and the key is not handed out.
    key[i] = uint8_t(high << 4 | low);
  }
  if (!good) {
    result.error = path.string() + " is not a ticket key: it must hold 64 hexadecimal digits";
    return result;
  }
  result.key = key;
  return result;
}

// Writes a new key beside `path` and links it into place; EEXIST when a key got there first.
int MakeKeyFile(const fs::path& path, std::string& error) {
  std::array<uint8_t, kTicketKeyBytes> key{};
  if (RAND_bytes(key.data(), int(key.size())) != 1) {
    error = "the system's random source gave no key";
    return EIO;
  }
  const std::string text = HexText(key) + "\n";
  // The new file must be in the same folder, because a hard link cannot cross file systems.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string pattern = (folder / ("." + path.filename().string() + ".new-XXXXXX")).string();
  // mkstemp makes the file with mode 600, readable by nobody else from its first moment.
  const int file = mkstemp(pattern.data());
  if (file < 0) {
    error = Reason(folder, errno);
    return errno;
  }
  // mkstemp has replaced the X's in `pattern` with the name it chose.
  const fs::path made = pattern;
  // Flushed before the link, so that the final name does not lead to half-written contents after a
  // crash. A short write counts as a failure.
  const bool written =
      write(file, text.data(), text.size()) == ssize_t(text.size()) && fsync(file) == 0;
  // Saved now, since close and unlink may change errno.
  const int writeError = errno;
  if (close(file) != 0 || !written) {
    unlink(made.c_str());
    error = Reason(made, writeError);
    return writeError ? writeError : EIO;
  }
  // Unlike rename, link fails when the name is taken, so an existing key is never replaced.
  const int linked = link(made.c_str(), path.c_str()) == 0 ? 0 : errno;
  unlink(made.c_str());
  if (linked == 0) {
    // Flushes the folder so that the new name itself lasts. This is a best effort: a failure does
    // not undo the key.
    const int folderFile = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFile >= 0) {
      fsync(folderFile);
      close(folderFile);
    }
  } else if (linked != EEXIST) {
    error = Reason(path, linked);
  }
  return linked;
}

}  // namespace

KeyFileResult LoadOrMakeKeyFile(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return KeyFileResult{std::nullopt, false, Reason(path, errno)};
    std::string error;
    const int made = MakeKeyFile(path, error);
    // EEXIST is no failure here: another instance made the key first, and it is read below with
    // `made` false.
    if (made != 0 && made != EEXIST) return KeyFileResult{std::nullopt, false, error};
    KeyFileResult result = ReadKeyFile(path);
    result.made = made == 0;
    return result;
  }
  return ReadKeyFile(path);
}
