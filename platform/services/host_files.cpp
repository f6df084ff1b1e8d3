/*
 * Wraps a file system so that a hook can refuse a step before it reaches the inner one, and
 * resolves chains of symbolic links. Open and Create record each descriptor's path, which later
 * steps on that descriptor report to the hook. Paths made by Create are also kept in a set, so
 * that a rename or removal is still known to concern a new file. Status, link and folder queries,
 * Position and Size go straight through without asking.
 */
#include "platform/services/host_files.h"

#include <array>
#include <cerrno>

namespace {

constexpr int kMostLinksFollowed = 40;  // as Linux follows, then ELOOP

// Indexed by FileStep's value in both directions, so the order must match the enum's.
constexpr std::array<const char*, 11> kStepNames = {
    "open",  "create", "read",   "write",        "seek",  "fsync",
    "close", "rename", "remove", "fsync-folder", "mkdir",
};

}  // namespace

const char* FileStepName(FileStep step) { return kStepNames[std::size_t(step)]; }

std::optional<FileStep> FileStepNamed(std::string_view name) {
  for (std::size_t i = 0; i < kStepNames.size(); ++i) {
    if (name == kStepNames[i]) return FileStep(i);
  }
  return std::nullopt;
}

// With no hook set, every step may run. The call holds only a reference to the path, so a hook
// that keeps the path must copy it.
int FaultInjectingFiles::Ask(FileStep step, const std::filesystem::path& path, bool onNewFile) {
  if (!beforeStep) return 0;
  return beforeStep(FileStepCall{step, path, onNewFile});
}

int FaultInjectingFiles::AskAbout(FileStep step, int file) {
  const auto known = descriptors_.find(file);
  // A descriptor not opened through this wrapper is still asked about, with an empty path and not
  // as new.
  if (known == descriptors_.end()) return Ask(step, {});
  return Ask(step, known->second.path, known->second.newFile);
}

int FaultInjectingFiles::Status(const std::filesystem::path& path, HostFileInfo& info) {
  return inner_.Status(path, info);
}

int FaultInjectingFiles::LinkStatus(const std::filesystem::path& path, HostFileInfo& info) {
  return inner_.LinkStatus(path, info);
}

int FaultInjectingFiles::ReadLink(const std::filesystem::path& path,
                                  std::filesystem::path& target) {
  return inner_.ReadLink(path, target);
}

int FaultInjectingFiles::ListFolder(const std::filesystem::path& folder,
                                    std::vector<std::string>& names) {
  return inner_.ListFolder(folder, names);
}

int FaultInjectingFiles::Open(const std::filesystem::path& path, HostOpenMode mode, int& file) {
  if (const int error = Ask(FileStep::kOpen, path)) return error;
  const int error = inner_.Open(path, mode, file);
  // Assigned, not inserted, because the host reuses descriptor numbers.
  if (error == 0) descriptors_[file] = Descriptor{path, false};
  return error;
}

int FaultInjectingFiles::Create(const std::filesystem::path& path, const HostFileInfo* like,
                                int& file) {
  if (const int error = Ask(FileStep::kCreate, path, true)) return error;
  const int error = inner_.Create(path, like, file);
  if (error == 0) {
    descriptors_[file] = Descriptor{path, true};
    // Kept apart from the descriptor's entry, which Close erases: a rename after the close must
    // still find the mark.
    newFiles_.insert(path.string());
  }
  return error;
}

int FaultInjectingFiles::Read(int file, std::span<uint8_t> to, std::size_t& done) {
  // Cleared first, so that a refused step reports no bytes moved.
  done = 0;
  if (const int error = AskAbout(FileStep::kRead, file)) return error;
  return inner_.Read(file, to, done);
}

int FaultInjectingFiles::Write(int file, std::span<const uint8_t> from, std::size_t& done) {
  done = 0;
  if (const int error = AskAbout(FileStep::kWrite, file)) return error;
  return inner_.Write(file, from, done);
}

int FaultInjectingFiles::Seek(int file, uint64_t byte) {
  if (const int error = AskAbout(FileStep::kSeek, file)) return error;
  return inner_.Seek(file, byte);
}

int FaultInjectingFiles::Position(int file, uint64_t& byte) { return inner_.Position(file, byte); }

int FaultInjectingFiles::Size(int file, uint64_t& bytes) { return inner_.Size(file, bytes); }

int FaultInjectingFiles::Sync(int file) {
  if (const int error = AskAbout(FileStep::kSync, file)) return error;
  return inner_.Sync(file);
}

int FaultInjectingFiles::Close(int file) {
  // Asked before the erase, while the path is still on record. The inner close runs whatever the
  // answer, and the hook's error takes precedence over the close's own.
  const int asked = AskAbout(FileStep::kClose, file);
  descriptors_.erase(file);
  const int error = inner_.Close(file);
  return asked != 0 ? asked : error;
}

int FaultInjectingFiles::Rename(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
  // Matched by the path's text, so the caller must spell it as it did for Create.
  const bool newFile = newFiles_.count(from.string()) != 0;
  if (const int error = Ask(FileStep::kRename, from, newFile)) return error;
  const int error = inner_.Rename(from, to);
  // The mark goes only on success; after a failed rename, removing the leftover still counts as a
  // step on a new file.
  if (error == 0) newFiles_.erase(from.string());
  return error;
}

int FaultInjectingFiles::Remove(const std::filesystem::path& path) {
  const bool newFile = newFiles_.count(path.string()) != 0;
  if (const int error = Ask(FileStep::kRemove, path, newFile)) return error;
  const int error = inner_.Remove(path);
  if (error == 0) newFiles_.erase(path.string());
  return error;
}

int FaultInjectingFiles::SyncFolder(const std::filesystem::path& folder) {
  if (const int error = Ask(FileStep::kSyncFolder, folder, true)) return error;
  return inner_.SyncFolder(folder);
}

int FaultInjectingFiles::CreateFolder(const std::filesystem::path& path, uint32_t mode) {
  if (const int error = Ask(FileStep::kCreateFolder, path, true)) return error;
  return inner_.CreateFolder(path, mode);
}

int FollowLinks(HostFileSystem& disk, const std::filesystem::path& path,
                std::filesystem::path& followed) {
  std::filesystem::path at = path;
  // Looks at up to 41 paths: 40 links ending at a file succeed, while a 41st link, or a loop,
  // gives ELOOP.
  for (int hops = 0; hops <= kMostLinksFollowed; ++hops) {
    HostFileInfo info;
    const int error = disk.LinkStatus(at, info);
    // A missing path is a valid end, since the caller may be about to create it.
    if (error == ENOENT || (error == 0 && info.kind != HostFileInfo::Kind::kLink)) {
      followed = at;
      return 0;
    }
    if (error != 0) return error;
    std::filesystem::path target;
    if (const int linkError = disk.ReadLink(at, target)) return linkError;
    // A relative target starts from the link's own folder: /a/b/link pointing to ../c becomes
    // /a/c.
    at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
  }
  return ELOOP;
}
