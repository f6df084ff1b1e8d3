#pragma once
// Font slots 1 to 4, each holding a bitmap font of one of nine cell sizes read from a font record:
// a glyph block of 93 glyphs (codes 32 to 124), each glyph stored column by column.
//
// Every slot owns its own glyph block. Two slots may hold fonts of the same cell size, each drawn
// with its own glyphs, and replacing one never releases the block the other still uses.

#include <array>
#include <cstdint>
#include <span>

#include "platform/core/memory.h"
#include "platform/services/short_text.h"

struct FontSlot {
  // The record's first 36 bytes, kept as read; nothing reads them.
  std::array<uint8_t, 36> header{};
  BasicShortText<6> tag;    // the size tag, "05x05" and so on
  uint8_t width = 0;        // cell width in pixels, the advance before spacing
  uint8_t height = 0;       // cell height in pixels
  uint16_t glyphBytes = 0;  // width * height
  bool loaded = false;
  uint8_t accentOffset = 0;  // rows by which accents are raised and a cedilla lowered
  RealPointer glyphs{};      // the slot's glyph block, 93 * glyphBytes bytes; null when empty
};

inline constexpr int kFontSlots = 4;
inline constexpr int kGlyphCount = 93;

// The game's two fonts, as the start-up loads them: the small 5x5 one and the large one.
inline constexpr uint8_t kSmallFont = 1;
inline constexpr uint8_t kLargeFont = 2;

// Empties all four slots and forgets their glyph blocks: the whole state of the font module. The
// start-up calls it before any load, so that a new run of the program starts with no fonts.
void ResetFontSlots();
// Loads the font record at `position` of the file into the slot (above 4 taken as 4, 0 as 1). A
// position of 0 or below reads from the file's first byte. Returns only when the font is loaded;
// a file step that fails, or a size tag that is none of the nine, ends in the font-error stop.
void LoadFont(uint8_t slot, const ShortText& fileName, int32_t position, uint8_t accentOffset);
// Releases the glyph block of a loaded slot, which is then empty. Other slots: nothing.
void FreeFont(uint8_t slot);

// Slots 1 to 4; any other number gives an empty slot.
const FontSlot& FontSlotAt(uint8_t slot);
// The glyph block of a loaded slot: 93 glyphs of glyphBytes bytes each, column by column.
// Empty for a slot that is not loaded.
std::span<const uint8_t> GlyphBlock(uint8_t slot);
