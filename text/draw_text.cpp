#include "text/draw_text.h"

#include "text/fonts.h"

namespace {

constexpr uint8_t kFirstGlyphCode = 32;  // space
constexpr uint8_t kLastGlyphCode = 124;  // "|"

// The characters the game's texts put before a letter to carry an accent over it: acute, the
// circumflex "^", grave, the tilde "{" and the diaeresis "|".
bool IsAccent(uint8_t code) {
  return code == '\'' || code == '^' || code == '`' || code == '{' || code == '|';
}

bool IsCedilla(uint8_t code, uint8_t previous) {
  return code == ',' && (previous == 'C' || previous == 'c');
}

void DrawGlyphCell(int16_t x, int16_t y, std::span<const uint8_t> glyph, Page page, uint8_t width,
                   uint8_t height, uint16_t glyphBytes, uint8_t colour, bool opaque) {
  // Each glyph is read only within its own width x height bytes.
  if (uint32_t(width) * height > glyphBytes || glyphBytes > glyph.size()) return;
  for (int row = 0; row < height; ++row) {
    const int pageRow = y + row;
    if (pageRow < 0) continue;
    if (pageRow > kPageHeight - 1) return;
    const std::size_t pageStart = std::size_t(pageRow) * kPageWidth;
    for (int column = 0; column < width; ++column) {
      const int pageColumn = x + column;
      if (pageColumn < 0 || pageColumn > kPageWidth - 1) continue;
      const uint8_t value = glyph[std::size_t(column) * height + std::size_t(row)];
      if (opaque || value != 0) page[pageStart + std::size_t(pageColumn)] = uint8_t(value + colour);
    }
  }
}

}  // namespace

void DrawGlyph(int16_t x, int16_t y, std::span<const uint8_t> glyph, Page page, uint8_t width,
               uint8_t height, uint16_t glyphBytes, uint8_t colour) {
  DrawGlyphCell(x, y, glyph, page, width, height, glyphBytes, colour, false);
}

void DrawGlyphOpaque(int16_t x, int16_t y, std::span<const uint8_t> glyph, Page page, uint8_t width,
                     uint8_t height, uint16_t glyphBytes, uint8_t colour) {
  DrawGlyphCell(x, y, glyph, page, width, height, glyphBytes, colour, true);
}

// The pen walks cell by cell. An accent is drawn raised by the slot's accent offset in the cell
// where the pen stands and takes no cell, so the letter after it lands under it. A comma right
// after C or c is drawn one cell back, lowered by the accent offset, as the cedilla under that C;
// the pen ends where it stood after the C. The pen is kept in int: a long text with a negative
// spacing walks far left of the page without wrapping back into it.
void DrawText(int16_t x, int16_t y, const ShortText& text, uint8_t slotNumber, Page page,
              int16_t spacing, uint8_t opaque, uint8_t colour) {
  const FontSlot& slot = FontSlotAt(slotNumber);
  if (!slot.loaded) return;
  const std::span<const uint8_t> glyphs = GlyphBlock(slotNumber);
  if (y < int(slot.accentOffset) - int(slot.height) || y > kPageHeight - 1) return;

  const int advance = slot.width + spacing;
  int penX = x;
  int penY = y;
  uint8_t previous = 0;
  for (const uint8_t code : text.Bytes()) {
    const bool accent = IsAccent(code);
    const bool cedilla = IsCedilla(code, previous);
    if (accent) penY -= slot.accentOffset;
    if (cedilla) {
      penX -= advance;
      penY += slot.accentOffset;
    }
    // A code without a glyph in the font (below the space or above "|", as the name entry can
    // give) takes its cell with nothing drawn in it, not even an opaque background. A cell wholly
    // left of the page shows nothing either.
    const bool hasGlyph = code >= kFirstGlyphCode && code <= kLastGlyphCode;
    if (hasGlyph && penX > -int(slot.width)) {
      const std::span<const uint8_t> glyph =
          glyphs.subspan(std::size_t(code - kFirstGlyphCode) * slot.glyphBytes, slot.glyphBytes);
      if (opaque == 1) {
        DrawGlyphOpaque(int16_t(penX), int16_t(penY), glyph, page, slot.width, slot.height,
                        slot.glyphBytes, colour);
      } else {
        DrawGlyph(int16_t(penX), int16_t(penY), glyph, page, slot.width, slot.height,
                  slot.glyphBytes, colour);
      }
    }
    penX += advance;
    if (accent) {
      penX -= advance;
      penY += slot.accentOffset;
    }
    if (penX > kPageWidth - 1) return;
    if (cedilla) penY -= slot.accentOffset;
    previous = code;
  }
}
