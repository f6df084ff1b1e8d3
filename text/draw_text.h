#pragma once
// Texts drawn with the font of a slot, cell after cell, with the game's accents: an accent
// character ("'", "^", "`", "{", "|") is drawn raised over the letter after it, and a comma after
// C or c is drawn lowered under it as a cedilla.

#include <cstdint>
#include <span>

#include "graphics/display.h"
#include "platform/services/short_text.h"

// What DrawText's last three arguments mostly are: cells one pixel apart, drawn transparently
// (opaque 0: the page stays as it was around the glyphs' ink; 1 paints the cells' background in
// the colour offset too), and no colour offset (the colour is added to each glyph pixel).
inline constexpr int16_t kOnePixelApart = 1;
inline constexpr uint8_t kTransparentCells = 0;
inline constexpr uint8_t kOpaqueCells = 1;
inline constexpr uint8_t kNoColourOffset = 0;

void DrawText(int16_t x, int16_t y, const ShortText& text, uint8_t slot, Page page, int16_t spacing,
              uint8_t opaque, uint8_t colour);
void DrawGlyph(int16_t x, int16_t y, std::span<const uint8_t> glyph, Page page, uint8_t width,
               uint8_t height, uint16_t glyphBytes, uint8_t colour);
void DrawGlyphOpaque(int16_t x, int16_t y, std::span<const uint8_t> glyph, Page page, uint8_t width,
                     uint8_t height, uint16_t glyphBytes, uint8_t colour);
