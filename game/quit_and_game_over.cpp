#include "game/quit_and_game_over.h"

#include "game/build_texts.h"
#include "game/clock.h"
#include "game/game_assets.h"
#include "game/high_scores.h"
#include "game/ready_screen.h"
#include "graphics/display.h"
#include "graphics/lines.h"
#include "graphics/palette.h"
#include "graphics/sprites.h"
#include "input/keyboard_helpers.h"
#include "platform/services/console.h"
#include "platform/services/heap.h"
#include "platform/services/program.h"
#include "platform/services/random.h"
#include "sound/sound_card.h"
#include "text/draw_text.h"

namespace {

constexpr uint16_t kRed = 1;
constexpr uint16_t kGreen = 2;
constexpr uint16_t kBlue = 3;
constexpr uint8_t kGameOverColour = 22;

void ConsoleLine(const ShortText& text) {
  ConsoleWrite(text);
  ConsoleEndLine();
}

}  // namespace

void QuitDialog() {
  Clock().frozen = true;
  CopyPage(VisiblePage(), BackdropPage());
  // The question slides down two rows a frame and comes to rest at row 70.
  for (int16_t y = 1;; y = int16_t(y + 2)) {
    if (y > 70) y = 70;
    CopyPage(BackdropPage(), WorkPage());
    DrawText(35, y, "Quer mesmo parar?", 2, WorkPage(), -6, 0, 0);
    DrawText(35, int16_t(y + 20), "      (S/N)      ", 2, WorkPage(), -6, 0, 0);
    WaitRetrace();
    CopyPage(WorkPage(), VisiblePage());
    if (y == 70) break;
  }
  const uint8_t answer = WaitKeyFrom("sSnN");
  if (answer == 's' || answer == 'S') QuitProgram();
  // The backdrop goes back over the picture taken when Esc was pressed, drawn transparently:
  // where it has pixels of colour 0 that old picture stays in the background for the rest of the
  // game. The game has always looked so after a declined quit.
  PutSprite(0, 0, SpriteAt(SpriteSlot::kPlayBackdrop), BackdropPage());
  Clock().frozen = false;
}

void QuitProgram() {
  FadeChannel(kGreen, 63, 1, 0);
  FadeChannel(kBlue, 63, 1, 0);
  FadeChannel(kRed, 63, 2, 0);
  WaitMs(500);
  SetTextMode();
  // The free memory is taken before anything is released.
  ConsoleEndLine();
  ConsoleWrite(" Memória restante : ");
  ConsoleWrite(HeapFreeTotal());
  ConsoleEndLine();
  RemoveClock();
  FreePage(1);
  FreePage(2);
  GameAssets& assets = Assets();
  for (int slot : {0, 1, 6, 7, 2, 3, 4, 5, 8, 9, 10}) FreeSprite(assets.sprites[std::size_t(slot)]);
  ConsoleEndLine();
  ConsoleLine(" Obrigado por jogar SPINDROPPER - QRX    ");
  ConsoleLine(" Thank you for playing SPINDROPPER - QRX ");
  ConsoleLine(" Mande-me um e-mail em " + ContactAddress() + " ");
  ConsoleLine(" Send a e-mail at " + ContactAddress() + "      ");
  ConsoleEndLine();
  ConsoleEndLine();
  ExitProgram(1);
}

void Curtain(uint8_t colour) {
  Page visible = VisiblePage();
  // Every column is painted from above the page down to a random depth below the step's row; the
  // line drawer leaves out column 320 and whatever lies off the page.
  for (int16_t step = -25; step <= 205; ++step) {
    for (int16_t x = 0; x <= 320; ++x) {
      const uint16_t depth = RandomBelow(25);
      DrawLine(x, int16_t(step - 1), x, int16_t(step + depth), colour, visible);
    }
    WaitRetrace();
  }
}

void GameOverSequence() {
  Clock().frozen = true;
  const GameAssets& assets = Assets();
  PlaySample(assets.gameOverSample, ResourceFile::kGameOverSampleBytes, kGameOverSampleRateHz);
  Curtain(kGameOverColour);
  for (int16_t y = 0; y <= 80; ++y) {
    ClearPage(WorkPage(), kGameOverColour);
    DrawText(90, y, "GAME OVER", 2, WorkPage(), -6, 0, 0);
    CopyPage(WorkPage(), VisiblePage());
    WaitRetrace();
  }
  WaitMs(1500);
  Curtain(0);
  HighScoreScreen();
  ReadyScreen();
}
