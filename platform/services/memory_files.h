#pragma once
// A file system in memory: folders, files and symbolic links under one root, with modes, open
// descriptors that outlive a removed name, and a disk that can be made to fill up. The fuzzers
// run every input on one of these instead of the disk, and tests use it where a real disk cannot
// easily be made to misbehave.
//
// Paths are taken lexically: "/run/SPINDR.REC", or relative to "." ("SPINDR.REC"); the root "/"
// and "." always exist as folders.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/services/host_files.h"

class MemoryFileSystem final : public HostFileSystem {
 public:
  // Setting up and looking: each returns false when the path's folder does not exist.
  bool MakeFolder(const std::filesystem::path& path);
  bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                 uint32_t mode = 0644);
  bool MakeLink(const std::filesystem::path& path, const std::filesystem::path& target);
  // The bytes of the file at the path (following links), or nothing when no file is there.
  std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path) const;
  // The names in a folder, sorted.
  std::vector<std::string> Names(const std::filesystem::path& folder) const;
  // Bytes the disk still takes, counting every file's bytes; none for a disk without end. A write
  // past what is left writes what fits and then fails with ENOSPC.
  void SetFreeBytes(std::optional<uint64_t> bytes);
  // Everything removed and every descriptor closed.
  void Clear();

  int Status(const std::filesystem::path& path, HostFileInfo& info) override;
  int LinkStatus(const std::filesystem::path& path, HostFileInfo& info) override;
  int ReadLink(const std::filesystem::path& path, std::filesystem::path& target) override;
  int ListFolder(const std::filesystem::path& folder, std::vector<std::string>& names) override;
  int Open(const std::filesystem::path& path, HostOpenMode mode, int& file) override;
  int Create(const std::filesystem::path& path, const HostFileInfo* like, int& file) override;
  int Read(int file, std::span<uint8_t> to, std::size_t& done) override;
  int Write(int file, std::span<const uint8_t> from, std::size_t& done) override;
  int Seek(int file, uint64_t byte) override;
  int Position(int file, uint64_t& byte) override;
  int Size(int file, uint64_t& bytes) override;
  int Sync(int file) override;
  int Close(int file) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Remove(const std::filesystem::path& path) override;
  int SyncFolder(const std::filesystem::path& folder) override;
  int CreateFolder(const std::filesystem::path& path, uint32_t mode) override;

 private:
  struct Node {
    HostFileInfo::Kind kind = HostFileInfo::Kind::kFile;
    uint32_t mode = 0644;
    std::shared_ptr<std::vector<uint8_t>> bytes;  // a file's; shared with its open descriptors
    std::string linkTarget;
  };
  struct Descriptor {
    std::shared_ptr<std::vector<uint8_t>> bytes;
    uint64_t position = 0;
    bool writable = false;
  };

  static std::string Key(const std::filesystem::path& path);
  static std::string ParentKey(const std::string& key);
  bool FolderExists(const std::string& key) const;
  // The key of what the path names once every link on the way is followed; 0 or the error.
  int Follow(const std::string& key, std::string& followed) const;
  const Node* Find(const std::string& key) const;
  uint64_t BytesInUse() const;
  Descriptor* DescriptorOf(int file);

  std::map<std::string, Node> nodes_;
  std::map<int, Descriptor> descriptors_;
  int nextDescriptor_ = 3;
  std::optional<uint64_t> capacityBytes_;  // what the files may hold in all; none: no end
};
