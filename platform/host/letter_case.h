#pragma once
// Names compared as DOS compares file names and as the hosts read the names of keys, gamepad
// controls and settings' values: the letters A to Z the same as a to z, every other byte only
// itself (code page 850's accented letters, UTF-8's bytes).

#include <cstddef>
#include <string_view>

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
