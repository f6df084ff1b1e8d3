#include "tests/support/file_modes.h"

void MakeReadOnly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::permissions(path,
                               std::filesystem::perms::all & ~std::filesystem::perms::owner_write &
                                   ~std::filesystem::perms::group_write &
                                   ~std::filesystem::perms::others_write,
                               ignored);
}

bool MakeUnreadable(const std::filesystem::path&) { return false; }

bool MakeNamedPipe(const std::filesystem::path&) { return false; }

bool SetPermissionBits(const std::filesystem::path&, uint32_t) { return false; }

std::optional<uint32_t> PermissionBits(const std::filesystem::path&) { return std::nullopt; }

uint32_t NewFilePermissionBits() { return 0666; }
