/*
 * Draws one banner frame per entry of a precomputed spacing list, each built on the work page and
 * then copied to the visible page, and blocks until Enter.
 */
#include "game/ready_screen.h"

#include "graphics/display.h"
#include "graphics/palette.h"
#include "input/keyboard_helpers.h"
#include "text/draw_text.h"
#include "text/fonts.h"

namespace {

// The banner's glyphs are shifted up the palette, into the colours the font's ink has there.
constexpr uint8_t kBannerColourOffset = 12;

}  // namespace

std::vector<int16_t> BannerSpacings() {
  std::vector<int16_t> spacings;
  for (int16_t s = -20; s <= 25; ++s) spacings.push_back(s);
  // Starts at 24 because 25 was just pushed, so the turning point is not held for two frames.
  for (int16_t s = 24; s >= -12; --s) spacings.push_back(s);
  for (int16_t s = -11; s <= 0; ++s) spacings.push_back(s);
  return spacings;
}

void ReadyScreen() {
  ClearPage(BackdropPage(), 0);
  ClearPage(WorkPage(), 0);
  for (int16_t spacing : BannerSpacings()) {
    ClearPage(WorkPage(), 0);
    DrawText(25, 80, "PRONTO?", kLargeFont, WorkPage(), spacing, kTransparentCells,
             kBannerColourOffset);
    CopyPage(WorkPage(), VisiblePage());
    WaitRetrace();
  }
  // Drawn straight over the last banner frame, spacing 0, which stays visible during the wait.
  DrawText(15, 180, "PRESSIONE <ENTER> PARA JOGAR", kSmallFont, VisiblePage(), kOnePixelApart,
           kTransparentCells, kNoColourOffset);
  WaitEnter();
  FadeOut(kWholeFadeSteps, 1, 0);
  // Cleared between the fades, so the old picture does not return with the palette.
  ClearPage(VisiblePage(), 0);
  ClearPage(WorkPage(), 0);
  FadeIn(kWholeFadeSteps, 0, 0);
}
