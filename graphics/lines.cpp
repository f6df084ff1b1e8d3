#include "graphics/lines.h"

#include <cstdlib>
#include <utility>

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, Page page) {
  const auto& rowOffset = RowOffset();
  // Differences are taken in int: the game's lines stay within 16 bits, and int keeps any pair
  // of 16-bit ends from overflowing.
  const int dx = int(x2) - int(x1);
  const int dy = int(y2) - int(y1);
  const int sx = (dx > 0) - (dx < 0);
  const int sy = (dy > 0) - (dy < 0);
  const int absDx = std::abs(dx);
  const int absDy = std::abs(dy);

  // The longer axis leads; on a tie y leads.
  const bool xLeads = absDx > absDy;
  const int longSteps = xLeads ? absDx : absDy;
  const int shortSteps = xLeads ? absDy : absDx;
  const int straightX = xLeads ? sx : 0;
  const int straightY = xLeads ? 0 : sy;

  int accumulator = longSteps / 2;
  int x = x1;
  int y = y1;
  for (int point = 0; point <= longSteps; ++point) {
    // Points outside the page are passed over; the stepping goes on.
    if (x >= 0 && x < kPageWidth && y >= 0 && y < kPageHeight) {
      page[rowOffset[std::size_t(y)] + std::size_t(x)] = colour;
    }
    accumulator += shortSteps;
    if (accumulator < longSteps) {
      x += straightX;
      y += straightY;
    } else {
      accumulator -= longSteps;
      x += sx;
      y += sy;
    }
  }
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, Page page) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A box wholly above the page; one wholly below ends before its first row.
  if (y2 <= 0) return;
  const int firstColumn = x1 < 0 ? 0 : x1;
  const int endColumn = x2 > kPageWidth ? kPageWidth : x2;
  for (int y = y1 < 0 ? 0 : y1; y < y2 && y < kPageHeight; ++y) {
    const std::size_t rowStart = std::size_t(y) * kPageWidth;
    for (int x = firstColumn; x < endColumn; ++x) page[rowStart + std::size_t(x)] = colour;
  }
}
