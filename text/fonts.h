#pragma once
// Font slots 1 to 4, each holding a bitmap font of one of nine cell sizes read from a font record,
// and the glyph blocks of 93 glyphs (codes 32 to 124) that the slots' sizes name.

#include <cstdint>
#include <span>

#include "platform/short_text.h"

struct FontSlot {
  BasicShortText<36> header;  // the record's first 36 bytes, kept as read
  BasicShortText<6> tag;      // the size tag, "05x05" and so on
  uint8_t width = 0;
  uint8_t height = 0;
  uint16_t glyphBytes = 0;
  bool loaded = false;
  uint8_t accentOffset = 0;
};

inline constexpr int kFontSlots = 4;
inline constexpr int kGlyphCount = 93;

void ResetFontSlots();
// Loads the font record at `position` of the file into the slot (above 4 taken as 4). Returns
// only when the font is loaded; any failure ends in the font-error stop.
void LoadFont(uint8_t slot, const ShortText& fileName, int32_t position, uint8_t accentOffset);
void FreeFont(uint8_t slot);

// Slots 1 to 4.
const FontSlot& FontSlotAt(uint8_t slot);
// The glyph block of a loaded slot: 93 glyphs of glyphBytes bytes each, column by column.
std::span<const uint8_t> GlyphBlock(uint8_t slot);
