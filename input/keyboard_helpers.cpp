/*
 * The two waits announce through RequestKeys which keys they want, then discard codes from
 * ReadKeyCode until one matches.
 */
#include "input/keyboard_helpers.h"

#include <array>
#include <optional>

#include "platform/host/keyboard/bios_keys.h"
#include "platform/services/bios_keyboard.h"

void FlushKeys() {
  while (KeyAvailable()) ReadKeyCode();
}

void WaitEnter() {
  RequestKeys(KeyRequest{KeysWanted::kEnter, {}});
  FlushKeys();
  while (ReadKeyCode() != BiosCharacter::kEnter) {
  }
}

// Keys typed ahead are not flushed and can answer at once; with an empty set nothing matches and
// the wait never ends.
uint8_t WaitKeyFrom(const ShortText& set) {
  // Only the first 50 characters of the set take part; the rest of the table is empty.
  std::array<std::optional<uint8_t>, 50> table{};
  KeyRequest request{KeysWanted::kAnswer, {}};
  for (std::size_t i = 0; i < table.size() && i < set.Length(); ++i) {
    table[i] = set[i];
    request.answers.push_back(char(set[i]));
  }
  RequestKeys(request);
  for (;;) {
    const uint8_t key = ReadKeyCode();
    for (const auto& entry : table) {
      // Unfilled slots are skipped, so code 0 matches only if the set holds it.
      if (entry && *entry == key) return key;
    }
  }
}
