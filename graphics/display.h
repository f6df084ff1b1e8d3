#pragma once
// The display: the adapter check and the mode sets, the off-screen pages in which frames are
// composed, whole-page clears and copies, the vertical retrace wait and the millisecond wait.

#include <array>
#include <cstdint>
#include <span>

inline constexpr uint32_t kPageBytes = 64000;
inline constexpr int kPageWidth = 320;
inline constexpr int kPageHeight = 200;

// 200 rows of 320 palette indices; the pixel at column x and row y is byte 320 * y + x.
using Page = std::span<uint8_t, kPageBytes>;

// Display memory of the 320x200 mode: what is written there is seen at once.
Page VisiblePage();
// The heap pages of page slots 1, 2 and 3.
Page WorkPage();
Page BackdropPage();
Page SparePage();

// Row starts 320 * y for y from 0 to 199, filled by InitGraphics.
const std::array<uint16_t, kPageHeight>& RowOffset();

void InitGraphics();
// Checks for a VGA-class adapter and enters mode 13h; without one prints the message and ends the
// program with exit code 255.
void SetGraphicsMode();
void SetTextMode();
// For slots 1 to 3: a heap block of 64000 bytes into the slot, or its release. Other slots:
// nothing.
void AllocPage(int16_t slot);
void FreePage(int16_t slot);
void ClearPage(Page page, uint8_t colour);
void CopyPage(Page source, Page destination);
// Returns at the start of the next vertical retrace; a retrace under way is let to finish first.
void WaitRetrace();
void WaitMs(uint16_t milliseconds);
