/*
 * Holds a file tree as one flat map from normalised path text to node, so a name's folder is found
 * by cutting its key at the last slash. Path methods make a key, follow links where the call needs
 * it, and then look up the node. Open and Create hand out numbers for descriptors that share the
 * file's byte buffer with its node, and Read, Write and Seek then work on the descriptor without
 * the path. The int methods return 0 or an errno value. Nothing is locked, so calls from several
 * threads must be serialised by the caller.
 */
#include "platform/services/memory_files.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kMostLinksFollowed = 40;  // as Linux follows, then ELOOP

// Just the owner's permission bits count here; those of the group and of others are ignored.
bool Writable(uint32_t mode) { return (mode & 0200) != 0; }
bool Readable(uint32_t mode) { return (mode & 0400) != 0; }

}  // namespace

// Two spellings of one path must give one key, or the map would hold the same file twice:
// "/run/./a//b/" becomes "/run/a/b" and an empty path becomes ".". Since ".." is resolved in the
// text, before links are looked at, "/a/link/../b" is "/a/b" wherever the link points.
std::string MemoryFileSystem::Key(const std::filesystem::path& path) {
  std::string key = path.lexically_normal().generic_string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key.empty() ? "." : key;
}

// "/run/a" gives "/run", "/a" gives "/", and "a" gives ".". The roots "/" and "." are their own
// parents, which Names has to allow for.
std::string MemoryFileSystem::ParentKey(const std::string& key) {
  const std::size_t slash = key.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : key.substr(0, slash);
}

const MemoryFileSystem::Node* MemoryFileSystem::Find(const std::string& key) const {
  const auto found = nodes_.find(key);
  return found == nodes_.end() ? nullptr : &found->second;
}

bool MemoryFileSystem::FolderExists(const std::string& key) const {
  if (key == "/" || key == ".") return true;
  std::string followed;
  if (Follow(key, followed) != 0) return false;
  if (followed == "/" || followed == ".") return true;
  const Node* node = Find(followed);
  return node && node->kind == HostFileInfo::Kind::kFolder;
}

// A missing last name is no error as long as its folder exists: the result is 0 with the key of
// the missing name. Callers must therefore look the key up again before using a node.
int MemoryFileSystem::Follow(const std::string& key, std::string& followed) const {
  std::string at = key;
  // Counting from 0 up to and including 40 gives 41 lookups, so a chain of 40 links still reaches
  // its end and a 41st link gives ELOOP.
  for (int hops = 0; hops <= kMostLinksFollowed; ++hops) {
    const Node* node = Find(at);
    if (!node) {
      if (at != "/" && at != "." && !FolderExists(ParentKey(at))) return ENOENT;
      followed = at;
      return 0;
    }
    if (node->kind != HostFileInfo::Kind::kLink) {
      followed = at;
      return 0;
    }
    const std::filesystem::path target = node->linkTarget;
    // A relative target counts from the folder of the link, not from ".": "/run/a" pointing to
    // "../c" leads to "/c".
    at = Key(target.is_absolute() ? target : std::filesystem::path(ParentKey(at)) / target);
  }
  return ELOOP;
}

// Counts what has a name. A removed file that is still open no longer adds to the total.
uint64_t MemoryFileSystem::BytesInUse() const {
  uint64_t total = 0;
  for (const auto& [key, node] : nodes_) {
    if (node.bytes) total += node.bytes->size();
  }
  return total;
}

void MemoryFileSystem::SetFreeBytes(std::optional<uint64_t> bytes) {
  // Kept as a ceiling on the total, so space given back can be used again: with 100 bytes in use
  // and 50 free the ceiling is 150, and removing a 30-byte file then leaves 80 free.
  capacityBytes_ = bytes ? std::optional<uint64_t>(BytesInUse() + *bytes) : std::nullopt;
}

MemoryFileSystem::Descriptor* MemoryFileSystem::DescriptorOf(int file) {
  const auto found = descriptors_.find(file);
  return found == descriptors_.end() ? nullptr : &found->second;
}

bool MemoryFileSystem::MakeFolder(const std::filesystem::path& path) {
  const std::string key = Key(path);
  if (!FolderExists(ParentKey(key))) return false;
  // Replaces whatever node has this key. Nodes below an existing folder have keys of their own and
  // stay.
  nodes_[key] = Node{HostFileInfo::Kind::kFolder, 0755, nullptr, {}};
  return true;
}

// Set-up call that ignores the old node's mode and the disk's capacity. A link at the path is
// itself turned into a file, not followed.
bool MemoryFileSystem::WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                 uint32_t mode) {
  const std::string key = Key(path);
  if (!FolderExists(ParentKey(key))) return false;
  Node& node = nodes_[key];
  node.kind = HostFileInfo::Kind::kFile;
  node.mode = mode;
  node.linkTarget.clear();
  // A new buffer rather than new contents in the old one: descriptors already open go on seeing
  // the old bytes.
  node.bytes = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
  return true;
}

// The target is stored as given and not checked, so a link may point to nothing until something is
// made there.
bool MemoryFileSystem::MakeLink(const std::filesystem::path& path,
                                const std::filesystem::path& target) {
  const std::string key = Key(path);
  if (!FolderExists(ParentKey(key))) return false;
  nodes_[key] = Node{HostFileInfo::Kind::kLink, 0777, nullptr, target.string()};
  return true;
}

std::optional<std::vector<uint8_t>> MemoryFileSystem::ReadFile(
    const std::filesystem::path& path) const {
  std::string followed;
  if (Follow(Key(path), followed) != 0) return std::nullopt;
  const Node* node = Find(followed);
  if (!node || node->kind != HostFileInfo::Kind::kFile) return std::nullopt;
  // A kFile node has had a buffer since WriteFile or Create made it, so this needs no null check.
  // The caller gets a copy.
  return *node->bytes;
}

std::vector<std::string> MemoryFileSystem::Names(const std::filesystem::path& folder) const {
  std::vector<std::string> names;
  const std::string key = Key(folder);
  for (const auto& [path, node] : nodes_) {
    // The first test keeps a root out of its own listing. Deeper names fail the second. Without a
    // slash, rfind gives npos and adding 1 wraps to 0, so the whole key is the name.
    if (path != key && ParentKey(path) == key) names.push_back(path.substr(path.rfind('/') + 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The descriptor counter is not reset, so a number from before the clearing gives EBADF instead of
// reaching a newer file.
void MemoryFileSystem::Clear() {
  nodes_.clear();
  descriptors_.clear();
  capacityBytes_.reset();
}

int MemoryFileSystem::Status(const std::filesystem::path& path, HostFileInfo& info) {
  std::string followed;
  if (const int error = Follow(Key(path), followed)) return error;
  // The roots normally have no node, so their information is made up here.
  if (followed == "/" || followed == ".") {
    info = HostFileInfo{HostFileInfo::Kind::kFolder, 0755, 0, 0, 0};
    return 0;
  }
  const Node* node = Find(followed);
  if (!node) return ENOENT;
  info = HostFileInfo{node->kind, node->mode, 0, 0, node->bytes ? node->bytes->size() : 0};
  return 0;
}

int MemoryFileSystem::LinkStatus(const std::filesystem::path& path, HostFileInfo& info) {
  const std::string key = Key(path);
  const Node* node = Find(key);
  // With no node, Status supplies either the folder information of "/" and "." or the error.
  if (!node) return Status(path, info);
  info = HostFileInfo{node->kind, node->mode, 0, 0, node->bytes ? node->bytes->size() : 0};
  return 0;
}

int MemoryFileSystem::ReadLink(const std::filesystem::path& path, std::filesystem::path& target) {
  const Node* node = Find(Key(path));
  if (!node) return ENOENT;
  if (node->kind != HostFileInfo::Kind::kLink) return EINVAL;
  target = node->linkTarget;
  return 0;
}

int MemoryFileSystem::ListFolder(const std::filesystem::path& folder,
                                 std::vector<std::string>& names) {
  std::string followed;
  if (const int error = Follow(Key(folder), followed)) return error;
  // Something that is there but is no folder gives ENOTDIR; a missing name gives ENOENT.
  if (!FolderExists(followed)) return Find(followed) ? ENOTDIR : ENOENT;
  names = Names(followed);
  return 0;
}

// Modes are checked here once and not again at each Read or Write. Read permission is needed even
// for kReadWrite.
int MemoryFileSystem::Open(const std::filesystem::path& path, HostOpenMode mode, int& file) {
  std::string followed;
  if (const int error = Follow(Key(path), followed)) return error;
  const Node* node = Find(followed);
  if (!node) return FolderExists(followed) ? EISDIR : ENOENT;
  if (node->kind == HostFileInfo::Kind::kFolder) return EISDIR;
  if (!Readable(node->mode)) return EACCES;
  const bool writable = mode == HostOpenMode::kReadWrite;
  if (writable && !Writable(node->mode)) return EACCES;
  file = nextDescriptor_++;
  descriptors_[file] = Descriptor{node->bytes, 0, writable};
  return 0;
}

// Refuses any name that has a node, a dangling link included, because the key is looked up without
// following it. From like, just the mode is taken.
int MemoryFileSystem::Create(const std::filesystem::path& path, const HostFileInfo* like,
                             int& file) {
  const std::string key = Key(path);
  if (Find(key)) return EEXIST;
  const std::string parent = ParentKey(key);
  if (!FolderExists(parent)) return ENOENT;
  if (const Node* folder = Find(parent); folder && !Writable(folder->mode)) return EACCES;
  Node node{HostFileInfo::Kind::kFile,
            like ? like->mode : 0644,
            std::make_shared<std::vector<uint8_t>>(),
            {}};
  file = nextDescriptor_++;
  // Must come before the node is moved into the map, which would leave node.bytes null. The
  // descriptor is writable whatever the mode says.
  descriptors_[file] = Descriptor{node.bytes, 0, true};
  nodes_[key] = std::move(node);
  return 0;
}

int MemoryFileSystem::Read(int file, std::span<uint8_t> to, std::size_t& done) {
  done = 0;
  Descriptor* open = DescriptorOf(file);
  if (!open) return EBADF;
  if (!open->bytes) return EISDIR;
  const std::vector<uint8_t>& bytes = *open->bytes;
  // At or past the end this succeeds with done at 0, which is how the caller learns of the end of
  // the file.
  if (open->position >= bytes.size()) return 0;
  done = std::min<std::size_t>(to.size(), std::size_t(bytes.size() - open->position));
  std::copy_n(bytes.begin() + std::ptrdiff_t(open->position), done, to.begin());
  open->position += done;
  return 0;
}

int MemoryFileSystem::Write(int file, std::span<const uint8_t> from, std::size_t& done) {
  done = 0;
  Descriptor* open = DescriptorOf(file);
  if (!open) return EBADF;
  if (!open->writable) return EBADF;
  std::vector<uint8_t>& bytes = *open->bytes;
  std::size_t wanted = from.size();
  const uint64_t end = open->position + wanted;
  if (capacityBytes_ && end > bytes.size()) {
    const uint64_t inUse = BytesInUse();
    const uint64_t left = *capacityBytes_ > inUse ? *capacityBytes_ - inUse : 0;
    // Overwriting costs no space; only growth does. With 10 bytes left, writing 20 at position 35
    // of a 40-byte file grows it by 15, so 15 bytes are written and the file ends at 50. The next
    // write there finds nothing left and gives ENOSPC. Growth is at most wanted, so the
    // subtraction below cannot wrap.
    const uint64_t growth = end - std::max<uint64_t>(bytes.size(), open->position);
    if (growth > left) {
      wanted -= std::size_t(growth - left);
      if (wanted == 0) return ENOSPC;
    }
  }
  if (open->position + wanted > bytes.size()) bytes.resize(std::size_t(open->position + wanted));
  std::copy_n(from.begin(), wanted, bytes.begin() + std::ptrdiff_t(open->position));
  open->position += wanted;
  done = wanted;
  return 0;
}

// A position past the end is accepted: Read finds nothing there, and a later Write fills the gap
// with zeros.
int MemoryFileSystem::Seek(int file, uint64_t byte) {
  Descriptor* open = DescriptorOf(file);
  if (!open) return EBADF;
  open->position = byte;
  return 0;
}

int MemoryFileSystem::Position(int file, uint64_t& byte) {
  Descriptor* open = DescriptorOf(file);
  if (!open) return EBADF;
  byte = open->position;
  return 0;
}

int MemoryFileSystem::Size(int file, uint64_t& bytes) {
  Descriptor* open = DescriptorOf(file);
  if (!open) return EBADF;
  bytes = open->bytes ? open->bytes->size() : 0;
  return 0;
}

int MemoryFileSystem::Sync(int file) { return DescriptorOf(file) ? 0 : EBADF; }

// Dropping the descriptor frees the bytes of a removed file once no other descriptor shares them.
int MemoryFileSystem::Close(int file) { return descriptors_.erase(file) != 0 ? 0 : EBADF; }

// Works on the names themselves, so a link is moved and not its target. A file already at the new
// name is replaced, while descriptors open on either file keep their own bytes.
int MemoryFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string fromKey = Key(from);
  const std::string toKey = Key(to);
  const auto source = nodes_.find(fromKey);
  if (source == nodes_.end()) return ENOENT;
  if (!FolderExists(ParentKey(toKey))) return ENOENT;
  if (source->second.kind == HostFileInfo::Kind::kFolder) return EISDIR;  // not needed here
  if (fromKey == toKey) return 0;
  if (const Node* target = Find(toKey); target && target->kind == HostFileInfo::Kind::kFolder) {
    return EISDIR;
  }
  Node moved = std::move(source->second);
  nodes_.erase(source);
  nodes_[toKey] = std::move(moved);
  return 0;
}

int MemoryFileSystem::Remove(const std::filesystem::path& path) {
  const auto found = nodes_.find(Key(path));
  if (found == nodes_.end()) return ENOENT;
  if (found->second.kind == HostFileInfo::Kind::kFolder) return EISDIR;
  nodes_.erase(found);
  return 0;
}

int MemoryFileSystem::SyncFolder(const std::filesystem::path& folder) {
  return FolderExists(Key(folder)) ? 0 : ENOENT;
}

int MemoryFileSystem::CreateFolder(const std::filesystem::path& path, uint32_t mode) {
  const std::string key = Key(path);
  // The count finds files and dangling links; FolderExists adds "/" and ".", which need no node.
  if (nodes_.count(key) != 0 || FolderExists(key)) return EEXIST;
  if (!FolderExists(ParentKey(key))) return ENOENT;
  nodes_[key] = Node{HostFileInfo::Kind::kFolder, mode, nullptr, {}};
  return 0;
}
