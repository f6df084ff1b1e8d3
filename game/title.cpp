#include "game/title.h"

#include "game/build_texts.h"
#include "game/game_assets.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/sprites.h"
#include "input/keyboard_helpers.h"
#include "platform/core/memory.h"
#include "platform/host/keyboard/bios_keys.h"
#include "platform/services/bios_keyboard.h"
#include "platform/services/files.h"
#include "platform/services/random.h"
#include "sound/sound_card.h"
#include "text/draw_text.h"
#include "text/fonts.h"

namespace {

void FirstLogoZoom() {
  const Sprite& logo = SpriteAt(SpriteSlot::kFirstLogo);
  const uint16_t width = SpriteWidth(logo);
  ZoomHeight height(width, SpriteHeight(logo));
  // Straight onto the screen: each frame covers the smaller one before it.
  for (uint32_t k = 2; k <= width; ++k) {
    PutSpriteScaled(35, 15, uint16_t(k), height.Current(), logo, VisiblePage());
    WaitRetrace();
    height.Step();
  }
}

void SecondLogoZoom() {
  const Sprite& logo = SpriteAt(SpriteSlot::kSecondLogo);
  const uint16_t width = SpriteWidth(logo);
  ZoomHeight height(width, SpriteHeight(logo));
  // Over the first logo, its top moving down a row every third frame.
  for (uint32_t k = 2; k <= width; ++k) {
    CopyPage(BackdropPage(), WorkPage());
    PutSpriteScaledTransparent(65, int16_t(35 + k / 3), uint16_t(k), height.Current(), logo,
                               WorkPage());
    WaitRetrace();
    CopyPage(WorkPage(), VisiblePage());
    height.Step();
  }
}

void CreditLine() {
  const ShortText credit = CreditText();
  for (int16_t y = 1; y <= 180; ++y) {
    CopyPage(BackdropPage(), WorkPage());
    DrawText(5, y, credit, kSmallFont, WorkPage(), kOnePixelApart, kTransparentCells,
             kNoColourOffset);
    WaitRetrace();
    CopyPage(WorkPage(), VisiblePage());
  }
}

void GlidePromptUntilEnter() {
  Prompt prompt;
  uint8_t key = 0;
  RequestKeys(KeyRequest{KeysWanted::kEnter, {}});
  FlushKeys();  // keys pressed during the logos and the credit line do not count
  while (key != BiosCharacter::kEnter) {
    if (KeyAvailable()) {
      key = ReadKeyCode();
      if (key == BiosCharacter::kExtended) key = ReadKeyCode();
    }
    prompt.Step();
    CopyPage(BackdropPage(), WorkPage());
    DrawText(int16_t(prompt.x), 104, "PRESS.<ENTER>", kSmallFont, WorkPage(), kOnePixelApart,
             kTransparentCells, prompt.ColourOffset());
    CopyPage(WorkPage(), VisiblePage());
    WaitRetrace();
  }
}

}  // namespace

void RainFrame(int16_t frame) {
  for (int16_t column = 1; column <= 18; ++column) {
    const int picture = RandomBelow(2);
    PutSpriteOpaque(int16_t(18 * (column - 1)), int16_t(frame - 3 * column),
                    SpriteAt(SpriteSlot::kSpider1 + picture), VisiblePage());
  }
}

void ReadFirstIntroSample(FileHandle& file, RealPointer buffer) {
  FileBind(file, ResourceFile::kName);
  // The data file is only ever read: it is opened for reading only. The run-time's open asks for
  // writing too, and so refused a read-only copy (an installed one, a CD-ROM).
  FileOpen(file, 1, FileAccess::kReadOnly);
  IoCheck();
  const int32_t fileBytes = FileLength(file);
  IoCheck();
  FileSeek(file, fileBytes - ResourceFile::kIntroSample1FromEnd);
  IoCheck();
  FileReadBlock(file, MemoryBytes(buffer, kIntroSampleBufferBytes),
                ResourceFile::kIntroSample1Bytes);
  IoCheck();
}

void ReadSecondIntroSample(FileHandle& file, RealPointer buffer) {
  FileReadBlock(file, MemoryBytes(buffer, kIntroSampleBufferBytes),
                ResourceFile::kIntroSample2Bytes);
  IoCheck();
  FileClose(file);
  IoCheck();
}

void TitleSequence() {
  ClearPage(BackdropPage(), 0);
  ClearPage(WorkPage(), 0);

  const GameAssets& assets = Assets();
  FileHandle file;
  ReadFirstIntroSample(file, assets.introSampleBuffer);
  PlaySample(assets.introSampleBuffer, ResourceFile::kIntroSample1Bytes, kIntroSampleRateHz);

  FirstLogoZoom();
  CopyPage(VisiblePage(), BackdropPage());

  // The second sound goes into the same buffer. The first zoom, a frame for each column of a logo
  // some 250 pixels wide, outlasts the first sound's 1.7 s; and the card takes its copy of the
  // bytes when a transfer starts, so even a narrower logo could not cut the first sound short.
  ReadSecondIntroSample(file, assets.introSampleBuffer);
  PlaySample(assets.introSampleBuffer, ResourceFile::kIntroSample2Bytes, kIntroSampleRateHz);

  SecondLogoZoom();
  CopyPage(VisiblePage(), BackdropPage());
  CreditLine();
  CopyPage(VisiblePage(), BackdropPage());
  GlidePromptUntilEnter();
  CopyPage(WorkPage(), VisiblePage());

  for (int16_t frame = 1; frame <= 255; ++frame) {
    RainFrame(frame);
    WaitRetrace();
  }

  FadeOut(kWholeFadeSteps, 2, 0);
  ClearPage(VisiblePage(), 0);
  ClearPage(WorkPage(), 0);
  ClearPage(BackdropPage(), 0);
  FadeIn(kWholeFadeSteps, 0, 0);
}
