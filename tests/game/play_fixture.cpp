#include "tests/game/play_fixture.h"

#include <algorithm>

#include "game/clock.h"
#include "platform/services/random.h"
#include "tests/support/program_fixture.h"

namespace {

void MakeSprite(int slot, uint16_t width, uint16_t height) {
  Sprite& sprite = Assets().sprites[std::size_t(slot)];
  AllocSprite(width, height, sprite);
  const auto block = SpriteBlock(sprite);
  std::fill(block.begin() + 4, block.begin() + 4 + width * height, SpriteColour(slot));
}

}  // namespace

int RunWithTestSprites(VirtualHost& host, const std::function<void()>& body) {
  return RunAsProgram(host, [&] {
    ResetAssets();
    ResetClock();
    InitGraphics();
    SetGraphicsMode();
    AllocPage(1);
    AllocPage(2);
    ClearPage(VisiblePage(), 0);
    ClearPage(WorkPage(), 0);
    ClearPage(BackdropPage(), 0);
    for (int slot : {0, 1, 2, 3, 4, 5}) MakeSprite(slot, 18, 18);
    MakeSprite(6, 8, 4);
    MakeSprite(7, 8, 4);
    MakeSprite(8, 20, 10);
    MakeSprite(9, 20, 10);
    MakeSprite(10, 1, 1);
    body();
  });
}

int RandomDrawsOf(const std::function<void()>& step) {
  constexpr uint32_t kSeed = 12345;
  SeedRandom(kSeed);
  step();
  const uint16_t next = RandomBelow(65535);
  // One draw is one step of the generator, whatever its range.
  for (int draws = 0; draws < 10000; ++draws) {
    SeedRandom(kSeed);
    for (int i = 0; i < draws; ++i) RandomBelow(2);
    if (RandomBelow(65535) == next) return draws;
  }
  return -1;
}
