#include "game/ready_screen.h"

#include "graphics/display.h"
#include "graphics/palette.h"
#include "input/keyboard_helpers.h"
#include "text/draw_text.h"

std::vector<int16_t> BannerSpacings() {
  std::vector<int16_t> spacings;
  for (int16_t s = -20; s <= 25; ++s) spacings.push_back(s);
  for (int16_t s = 24; s >= -12; --s) spacings.push_back(s);
  for (int16_t s = -11; s <= 0; ++s) spacings.push_back(s);
  return spacings;
}

void ReadyScreen() {
  ClearPage(BackdropPage(), 0);
  ClearPage(WorkPage(), 0);
  for (int16_t spacing : BannerSpacings()) {
    ClearPage(WorkPage(), 0);
    DrawText(25, 80, "PRONTO?", 2, WorkPage(), spacing, 0, 12);
    CopyPage(WorkPage(), VisiblePage());
    WaitRetrace();
  }
  DrawText(15, 180, "PRESSIONE <ENTER> PARA JOGAR", 1, VisiblePage(), 1, 0, 0);
  WaitEnter();
  FadeOut(63, 1, 0);
  ClearPage(VisiblePage(), 0);
  ClearPage(WorkPage(), 0);
  FadeIn(63, 0, 0);
}
