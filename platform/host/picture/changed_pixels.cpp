#include "platform/host/picture/changed_pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int kRowWords = kGameWidth / 64;
static_assert(kGameWidth % 64 == 0, "a row is whole 64-bit words of marks");

// One bit for each of the eight bytes of `difference` that is not zero, byte i to bit i. The
// bytes are first folded to their lowest bit; the multiplication then gathers those eight bits
// into the top byte (every pair of a byte and a multiplier bit lands on a bit of its own, so
// nothing carries).
uint64_t NonZeroBytes(uint64_t difference) {
  uint64_t folded = difference | (difference >> 4);
  folded |= folded >> 2;
  folded |= folded >> 1;
  folded &= 0x0101010101010101u;
  return (folded * 0x0102040810204080u) >> 56;
}

// The bits [first, last) of a row's words (0 <= first < last <= 320) that word `word` holds.
uint64_t WordMask(int word, int first, int last) {
  const int from = std::max(first - word * 64, 0);
  const int to = std::min(last - word * 64, 64);
  if (from >= to) return 0;
  const uint64_t upTo = to == 64 ? ~uint64_t(0) : (uint64_t(1) << to) - 1;
  return upTo & ~((uint64_t(1) << from) - 1);
}

// The first column at or after `from` whose bit in `words` is `set`; kGameWidth when none is.
int NextColumn(const std::array<uint64_t, kRowWords>& words, int from, bool set) {
  for (int word = from / 64; word < kRowWords; ++word) {
    uint64_t bits = set ? words[std::size_t(word)] : ~words[std::size_t(word)];
    if (word == from / 64) bits &= ~uint64_t(0) << (from % 64);
    if (bits != 0) return word * 64 + std::countr_zero(bits);
  }
  return kGameWidth;
}

int Area(const PictureRect& rect) { return rect.width * rect.height; }

PictureRect Union(const PictureRect& a, const PictureRect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return PictureRect{left, top, right - left, bottom - top};
}

}  // namespace

bool ChangedPixels::MarkRow(int row, const uint8_t* shown, const uint8_t* now) {
  if (row < 0 || row >= kGameHeight || std::memcmp(shown, now, kGameWidth) == 0) return false;
  uint64_t* marks = bits_.data() + std::size_t(row) * kRowWords;
  for (int group = 0; group < kGameWidth / 8; ++group) {
    uint64_t before = 0;
    uint64_t after = 0;
    std::memcpy(&before, shown + group * 8, 8);
    std::memcpy(&after, now + group * 8, 8);
    if (before == after) continue;
    // Byte i of the group is pixel group * 8 + i; a big-endian machine loads it the other way
    // round.
    uint64_t changed = NonZeroBytes(before ^ after);
    if constexpr (std::endian::native == std::endian::big) {
      uint64_t reversed = 0;
      for (int bit = 0; bit < 8; ++bit) reversed |= ((changed >> bit) & 1) << (7 - bit);
      changed = reversed;
    }
    marks[group / 8] |= changed << ((group % 8) * 8);
  }
  return true;
}

void ChangedPixels::Mark(int row, int first, int last) {
  if (row < 0 || row >= kGameHeight) return;
  first = std::max(first, 0);
  last = std::min(last, kGameWidth);
  if (first >= last) return;
  uint64_t* marks = bits_.data() + std::size_t(row) * kRowWords;
  for (int word = 0; word < kRowWords; ++word) marks[word] |= WordMask(word, first, last);
}

void ChangedPixels::MarkAll() { bits_.fill(~uint64_t(0)); }

void ChangedPixels::Clear() { bits_.fill(0); }

bool ChangedPixels::Any() const {
  return std::any_of(bits_.begin(), bits_.end(), [](uint64_t word) { return word != 0; });
}

bool ChangedPixels::IsMarked(int x, int y) const {
  if (x < 0 || x >= kGameWidth || y < 0 || y >= kGameHeight) return false;
  return (bits_[std::size_t(y) * kRowWords + std::size_t(x / 64)] >> (x % 64) & 1) != 0;
}

bool ChangedPixels::Touches(int row, int first, int last) const {
  const uint64_t* marks = bits_.data() + std::size_t(row) * kRowWords;
  for (int word = first / 64; word <= (last - 1) / 64; ++word) {
    if ((marks[word] & WordMask(word, first, last)) != 0) return true;
  }
  return false;
}

std::vector<PictureRect> ChangedPixels::Rectangles() const {
  std::vector<PictureRect> rects;
  for (int top = 0; top < kGameHeight; top += kBandRows) {
    const int bottom = std::min(top + kBandRows, kGameHeight);
    std::array<uint64_t, kRowWords> columns{};
    for (int row = top; row < bottom; ++row) {
      for (int word = 0; word < kRowWords; ++word) {
        columns[std::size_t(word)] |= bits_[std::size_t(row) * kRowWords + std::size_t(word)];
      }
    }
    // Rectangles of earlier bands that reach the band above may take this band's runs in.
    const std::size_t before = rects.size();
    int first = NextColumn(columns, 0, true);
    while (first < kGameWidth) {
      int last = NextColumn(columns, first, false);
      int next = NextColumn(columns, last, true);
      while (next < kGameWidth && next - last <= kColumnGapPixels) {
        last = NextColumn(columns, next, false);
        next = NextColumn(columns, last, true);
      }
      int firstRow = top;
      while (!Touches(firstRow, first, last)) ++firstRow;
      int lastRow = bottom - 1;
      while (!Touches(lastRow, first, last)) --lastRow;
      const PictureRect run{first, firstRow, last - first, lastRow - firstRow + 1};
      bool joined = false;
      for (std::size_t i = 0; i < before && !joined; ++i) {
        PictureRect& above = rects[i];
        if (above.y + above.height < top - kBandRows + 1) continue;
        const PictureRect both = Union(above, run);
        if (Area(both) - Area(above) - Area(run) <= kJoinWastePixels) {
          above = both;
          joined = true;
        }
      }
      if (!joined) rects.push_back(run);
      first = next;
    }
  }
  return rects;
}
