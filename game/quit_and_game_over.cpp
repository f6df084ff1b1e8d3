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
#include "platform/services/bios_keyboard.h"
#include "platform/services/console.h"
#include "platform/services/heap.h"
#include "platform/services/program.h"
#include "platform/services/random.h"
#include "sound/sound_card.h"
#include "text/draw_text.h"
#include "text/fonts.h"

namespace {

constexpr uint8_t kGameOverColour = 22;
// The large font's cells overlap: its letters are drawn 6 pixels closer than the cells are wide.
constexpr int16_t kLargeTextSpacing = -6;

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
    DrawText(35, y, "Quer mesmo parar?", kLargeFont, WorkPage(), kLargeTextSpacing,
             kTransparentCells, kNoColourOffset);
    DrawText(35, int16_t(y + 20), "      (S/N)      ", kLargeFont, WorkPage(), kLargeTextSpacing,
             kTransparentCells, kNoColourOffset);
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
  FadeChannel(kGreenChannel, kWholeFadeSteps, 1, 0);
  FadeChannel(kBlueChannel, kWholeFadeSteps, 1, 0);
  FadeChannel(kRedChannel, kWholeFadeSteps, 2, 0);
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
  // The spiders, the shots, the cannon, the logos and the backdrop, in this order.
  for (int slot : {SpriteSlot::kSpider1, SpriteSlot::kSpider2, SpriteSlot::kShot1,
                   SpriteSlot::kShot2, SpriteSlot::kCannonRest, SpriteSlot::kCannonFire2,
                   SpriteSlot::kCannonFire3, SpriteSlot::kCannonFire4, SpriteSlot::kFirstLogo,
                   SpriteSlot::kSecondLogo, SpriteSlot::kPlayBackdrop}) {
    FreeSprite(assets.sprites[std::size_t(slot)]);
  }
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
  RequestKeys(KeyRequest{KeysWanted::kNone, {}});  // no key counts until the table asks
  const GameAssets& assets = Assets();
  PlaySample(assets.gameOverSample, ResourceFile::kGameOverSampleBytes, kGameOverSampleRateHz);
  Curtain(kGameOverColour);
  for (int16_t y = 0; y <= 80; ++y) {
    ClearPage(WorkPage(), kGameOverColour);
    DrawText(90, y, "GAME OVER", kLargeFont, WorkPage(), kLargeTextSpacing, kTransparentCells,
             kNoColourOffset);
    CopyPage(WorkPage(), VisiblePage());
    WaitRetrace();
  }
  WaitMs(1500);
  Curtain(0);
  HighScoreScreen();
  ReadyScreen();
}
