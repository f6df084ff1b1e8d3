#pragma once
// Paths as the program's texts hold them: UTF-8, on every system. A POSIX path is its bytes
// already; a Windows path is UTF-16, which std::filesystem would turn into the system's narrow
// code page (not UTF-8, and not every name fits it) for .string() and from a std::string. A name
// with accents or in any script goes through these two both ways unchanged.

#include <filesystem>
#include <string>
#include <string_view>

inline std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
