#pragma once
// What a test does to a file's permissions, on each system as it can: POSIX's modes
// (file_modes_posix.cpp), or Windows' read-only attribute (file_modes_windows.cpp), where a file
// keeps no permission bits and folders hold no named pipes.

#include <cstdint>
#include <filesystem>
#include <optional>

// Takes the file's write permission away: read-only, as DOS and Windows have it.
void MakeReadOnly(const std::filesystem::path& path);

// Takes every permission away; false where that keeps nobody out (root, or Windows).
bool MakeUnreadable(const std::filesystem::path& path);

// Makes a named pipe at the path; false where the system's folders hold none.
bool MakeNamedPipe(const std::filesystem::path& path);

// Sets the permission bits (0600); false where the system keeps none.
bool SetPermissionBits(const std::filesystem::path& path, uint32_t mode);

// The file's permission bits, 07777 of them; nothing where the system keeps none.
std::optional<uint32_t> PermissionBits(const std::filesystem::path& path);

// The permission bits a new file of the user's gets: 0666 less the umask.
uint32_t NewFilePermissionBits();

// Makes the file that long, sparse: its length set without writing its bytes. False when the
// system cannot.
bool MakeSparseFile(const std::filesystem::path& path, uint64_t sizeBytes);
