#pragma once
// Code page 850, the DOS character set of the game's texts, and its conversion to and from UTF-8.
// Codes 0 to 127 are ASCII; 128 to 255 are the Western European letters and box drawing
// characters of the table below.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Unicode code points of codes 128 to 255.
inline constexpr std::array<char32_t, 128> kCp850HighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char32_t Cp850ToUnicode(uint8_t code) {
  return code < 128 ? char32_t(code) : kCp850HighHalf[code - 128];
}

// The code page 850 code of a code point, or '?' when the code page has none.
constexpr uint8_t UnicodeToCp850(char32_t codePoint) {
  if (codePoint < 128) return uint8_t(codePoint);
  for (std::size_t i = 0; i < kCp850HighHalf.size(); ++i) {
    if (kCp850HighHalf[i] == codePoint) return uint8_t(128 + i);
  }
  return '?';
}

// Decodes the UTF-8 character at `at` and moves `at` past it. A malformed byte counts as one
// character and gives '?'.
constexpr uint8_t Utf8CharToCp850(std::string_view utf8, std::size_t& at) {
  const auto lead = uint8_t(utf8[at]);
  std::size_t extra = 0;
  char32_t codePoint = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    codePoint = lead & 0x07;
  } else {
    ++at;
    return '?';
  }
  if (at + extra >= utf8.size()) {
    at = utf8.size();
    return '?';
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto next = uint8_t(utf8[at + i]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return '?';
    }
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  at += extra + 1;
  return UnicodeToCp850(codePoint);
}

// Appends the UTF-8 form of one code point of the Basic Multilingual Plane (all of code page 850).
inline void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += char(codePoint);
  } else if (codePoint < 0x800) {
    out += char(0xC0 | (codePoint >> 6));
    out += char(0x80 | (codePoint & 0x3F));
  } else {
    out += char(0xE0 | (codePoint >> 12));
    out += char(0x80 | ((codePoint >> 6) & 0x3F));
    out += char(0x80 | (codePoint & 0x3F));
  }
}

inline std::string Cp850ToUtf8(std::span<const uint8_t> text) {
  std::string out;
  out.reserve(text.size());
  for (uint8_t code : text) AppendUtf8(out, Cp850ToUnicode(code));
  return out;
}
