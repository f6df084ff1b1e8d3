/*
 * Turns code page 850 bytes into UTF-8, each through its Unicode code point.
 */
#include "platform/code_page_850.h"

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += char(codePoint);
  } else if (codePoint < 0x800) {
    // E9h gives C3h (C0h | 3), then A9h (80h | 29h).
    out += char(0xC0 | (codePoint >> 6));
    out += char(0x80 | (codePoint & 0x3F));
  } else {
    out += char(0xE0 | (codePoint >> 12));
    out += char(0x80 | ((codePoint >> 6) & 0x3F));
    out += char(0x80 | (codePoint & 0x3F));
  }
}

std::string Cp850ToUtf8(std::span<const uint8_t> text) {
  std::string out;
  out.reserve(text.size());
  for (uint8_t code : text) AppendUtf8(out, Cp850ToUnicode(code));
  return out;
}
