#include "server/shown_name.h"

#include <string_view>

#include "platform/host/keyboard/code_page_850.h"

namespace {

enum Mark : int { kAcute, kCircumflex, kGrave, kTilde, kDiaeresis, kCedilla, kMarks };

// The accent characters of the game's texts, in the order of the marks.
constexpr std::string_view kAccentCharacters = "'^`{|";
constexpr char32_t kCombining[kMarks] = {0x0301, 0x0302, 0x0300, 0x0303, 0x0308, 0x0327};
// An accent with no letter after it is drawn raised on its own.
constexpr char32_t kSpacing[kMarks - 1] = {0x00B4, 0x005E, 0x0060, 0x02DC, 0x00A8};

struct Composed {
  char base;
  Mark mark;
  char32_t letter;
};
constexpr Composed kComposed[] = {
    {'A', kAcute, 0xC1},      {'E', kAcute, 0xC9},      {'I', kAcute, 0xCD},
    {'O', kAcute, 0xD3},      {'U', kAcute, 0xDA},      {'Y', kAcute, 0xDD},
    {'a', kAcute, 0xE1},      {'e', kAcute, 0xE9},      {'i', kAcute, 0xED},
    {'o', kAcute, 0xF3},      {'u', kAcute, 0xFA},      {'y', kAcute, 0xFD},
    {'A', kCircumflex, 0xC2}, {'E', kCircumflex, 0xCA}, {'I', kCircumflex, 0xCE},
    {'O', kCircumflex, 0xD4}, {'U', kCircumflex, 0xDB}, {'a', kCircumflex, 0xE2},
    {'e', kCircumflex, 0xEA}, {'i', kCircumflex, 0xEE}, {'o', kCircumflex, 0xF4},
    {'u', kCircumflex, 0xFB}, {'A', kGrave, 0xC0},      {'E', kGrave, 0xC8},
    {'I', kGrave, 0xCC},      {'O', kGrave, 0xD2},      {'U', kGrave, 0xD9},
    {'a', kGrave, 0xE0},      {'e', kGrave, 0xE8},      {'i', kGrave, 0xEC},
    {'o', kGrave, 0xF2},      {'u', kGrave, 0xF9},      {'A', kTilde, 0xC3},
    {'N', kTilde, 0xD1},      {'O', kTilde, 0xD5},      {'a', kTilde, 0xE3},
    {'n', kTilde, 0xF1},      {'o', kTilde, 0xF5},      {'A', kDiaeresis, 0xC4},
    {'E', kDiaeresis, 0xCB},  {'I', kDiaeresis, 0xCF},  {'O', kDiaeresis, 0xD6},
    {'U', kDiaeresis, 0xDC},  {'a', kDiaeresis, 0xE4},  {'e', kDiaeresis, 0xEB},
    {'i', kDiaeresis, 0xEF},  {'o', kDiaeresis, 0xF6},  {'u', kDiaeresis, 0xFC},
    {'y', kDiaeresis, 0xFF},  {'C', kCedilla, 0xC7},    {'c', kCedilla, 0xE7},
};

int AccentOf(uint8_t code) {
  const std::size_t at = kAccentCharacters.find(char(code));
  return at == std::string_view::npos ? -1 : int(at);
}

char32_t Shown(uint8_t code) {
  if (code < 32 || code == 127) return 0xFFFD;
  return Cp850ToUnicode(code);
}

// A letter with its marks: one precomposed character where there is one for a single mark, else
// the letter and its combining marks.
void AppendLetter(std::string& out, uint8_t code, const int* marks, int markCount) {
  if (markCount == 1) {
    for (const Composed& composed : kComposed) {
      if (uint8_t(composed.base) == code && composed.mark == marks[0]) {
        AppendUtf8(out, composed.letter);
        return;
      }
    }
  }
  AppendUtf8(out, Shown(code));
  for (int i = 0; i < markCount; ++i) AppendUtf8(out, kCombining[marks[i]]);
}

}  // namespace

std::string ShownName(std::span<const uint8_t> name) {
  std::size_t length = name.size();
  while (length > 0 && name[length - 1] == ' ') --length;
  std::string out;
  int marks[16];
  int markCount = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const uint8_t code = name[i];
    if (const int accent = AccentOf(code); accent >= 0) {
      // Drawn raised in the cell of the character after it, which takes all the accents before.
      if (markCount < 15) marks[markCount++] = accent;
      continue;
    }
    // A comma after a C or c is drawn under it, whatever came before the C.
    if ((code == 'C' || code == 'c') && i + 1 < length && name[i + 1] == ',') {
      marks[markCount++] = kCedilla;
      AppendLetter(out, code, marks, markCount);
      ++i;
    } else {
      AppendLetter(out, code, marks, markCount);
    }
    markCount = 0;
  }
  for (int i = 0; i < markCount; ++i) AppendUtf8(out, kSpacing[marks[i]]);
  return out;
}
