#pragma once
// The table's ticket key: 32 random bytes, kept as 64 hexadecimal digits and a line end in a file
// of mode 600. Made at the first start, read at every start after; several instances are given
// one key file, so that each checks the tickets the others signed. The key is never written
// anywhere else, and never logged.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "server/tickets.h"

struct KeyFileResult {
  std::optional<std::array<uint8_t, kTicketKeyBytes>> key;
  bool made = false;  // this start made the file
  std::string error;  // why there is no key
};

// Reads the key file, or makes it when there is none. The file is made whole or not at all: it is
// written beside its place under a name of its own, flushed, and linked into place only if no
// file is there yet, so that two instances starting at once end up with the same key. A key file
// that anybody but its owner may read or write is refused, as is one that is not a key.
KeyFileResult LoadOrMakeKeyFile(const std::filesystem::path& path);
