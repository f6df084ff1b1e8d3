#pragma once
// Lines and boxes of one colour, clipped to the page.

#include <cstdint>

#include "graphics/display.h"

// Both ends included; points outside the page are left out.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, Page page);
// The right column and the bottom row excluded.
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, Page page);
