#pragma once
// Texts drawn with the font of a slot, cell after cell, with the game's accents: an accent
// character ("'", "^", "`", "{", "|") is drawn raised over the letter after it, and a comma after
// C or c is drawn lowered under it as a cedilla.

#include <cstdint>
#include <span>

#include "graphics/display.h"
#include "platform/services/short_text.h"

// opaque 1 draws the cells' background as the colour offset too; colour is added to each pixel.
void DrawText(int16_t x, int16_t y, const ShortText& text, uint8_t slot, Page page, int16_t spacing,
              uint8_t opaque, uint8_t colour);
void DrawGlyph(int16_t x, int16_t y, std::span<const uint8_t> glyph, Page page, uint8_t width,
               uint8_t height, uint16_t glyphBytes, uint8_t colour);
void DrawGlyphOpaque(int16_t x, int16_t y, std::span<const uint8_t> glyph, Page page, uint8_t width,
                     uint8_t height, uint16_t glyphBytes, uint8_t colour);
