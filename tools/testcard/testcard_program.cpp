// The platform's test card: the 320x200 mode through the game's own display and palette code, a
// picture of known colours at known places, and the real waits, until a key is pressed.
//
//   rows   0 to  95: eight bars 40 pixels wide, colours 1 to 8
//   rows  96 to 183: eight bars 40 pixels wide, colours 9 to 16
//   rows 184 to 199: colour 0, with a block of colour 17 moving one pixel a frame
//
// Esc sets the text mode again, prints the codes of the keys read (an extended key as 0 and its
// scan code), Esc's 27 last, and ends with exit code 0.

#include "tools/testcard/testcard_program.h"

#include <cstdio>
#include <string>

#include "graphics/display.h"
#include "graphics/palette.h"
#include "platform/services/bios_keyboard.h"
#include "platform/services/console.h"
#include "platform/services/program.h"
#include "platform/services/short_text.h"
#include "tools/testcard/testcard_picture.h"

namespace {

void DrawBars(Page page) {
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x)
      page[std::size_t(y * kPageWidth + x)] = TestcardColourAt(x, y);
  }
}

void DrawMovingBlock(Page page, int frame) {
  const int left = frame % (kPageWidth - kTestcardBlockWidth);
  for (int y = kTestcardBandTop; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const bool inBlock = x >= left && x < left + kTestcardBlockWidth;
      page[std::size_t(y * kPageWidth + x)] = inBlock ? kTestcardBlockColour : 0;
    }
  }
}

}  // namespace

void TestcardProgram() {
  InitGraphics();
  ResetPalette();
  SetGraphicsMode();
  AllocPage(1);
  for (int index = 0; index < kTestcardColours; ++index) {
    const TestcardColour& colour = kTestcardPalette[index];
    SetPaletteEntry(uint8_t(index), colour.red, colour.green, colour.blue);
  }
  DrawBars(WorkPage());
  std::string keysRead = "Keys:";
  int frame = 0;
  for (;;) {
    DrawMovingBlock(WorkPage(), frame++);
    CopyPage(WorkPage(), VisiblePage());
    WaitRetrace();
    if (!KeyAvailable()) continue;
    const uint8_t key = ReadKeyCode();
    keysRead += " " + std::to_string(key);
    if (key == 0) keysRead += " " + std::to_string(ReadKeyCode());
    if (key == 27) break;
  }
  SetTextMode();
  FreePage(1);
  ConsoleWrite(ShortText(keysRead));
  ConsoleEndLine();
}
