/*
 * Builds the small world the play tests run in: one-colour sprites and solid-ink fonts in place of
 * real art. RunWithTestSprites fills the sprite table before it calls the body, and
 * LoadSolidFonts, called from such a body, needs the file WriteSolidFonts left in the run folder.
 */
#include "tests/game/play_fixture.h"

#include <algorithm>
#include <fstream>

#include "game/clock.h"
#include "game/program.h"
#include "platform/services/random.h"
#include "tests/resources/data_file_fixture.h"
#include "tests/support/program_fixture.h"
#include "text/fonts.h"

namespace {

void MakeSprite(int slot, uint16_t width, uint16_t height) {
  Sprite& sprite = Assets().sprites[std::size_t(slot)];
  AllocSprite(width, height, sprite);
  const auto block = SpriteBlock(sprite);
  // Fills from byte 4 on, so an 18x18 sprite gets 324 bytes of colour and the block's first four
  // stay untouched.
  std::fill(block.begin() + 4, block.begin() + 4 + width * height, SpriteColour(slot));
}

}  // namespace

int RunWithTestSprites(VirtualHost& host, const std::function<void()>& body,
                       const ProgramOptions& options) {
  return RunAsProgram(
      host,
      [&] {
        SetUpModules();
        SetUpPages();
        for (int slot : {0, 1, 2, 3, 4, 5}) MakeSprite(slot, 18, 18);
        MakeSprite(6, 8, 4);
        MakeSprite(7, 8, 4);
        MakeSprite(8, 20, 10);
        MakeSprite(9, 20, 10);
        MakeSprite(10, 1, 1);
        body();
      },
      options);
}

namespace {

constexpr const char* kFontFile = "FONTS.DAT";

Bytes SmallFontRecord() {
  return FontRecord(FontOfSize("05x05", [](int, int, int) { return kTextInk; }));
}

}  // namespace

void WriteSolidFonts(const std::filesystem::path& runFolder) {
  Bytes bytes = SmallFontRecord();
  const Bytes large = FontRecord(FontOfSize("08x10", [](int, int, int) { return kTextInk; }));
  bytes.insert(bytes.end(), large.begin(), large.end());
  std::ofstream out(runFolder / kFontFile, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void LoadSolidFonts() {
  ResetFontSlots();
  LoadFont(kSmallFont, kFontFile, 0, 2);
  // The large record starts where the small one ends, so this offset holds only while
  // WriteSolidFonts writes the small font first.
  LoadFont(kLargeFont, kFontFile, int32_t(SmallFontRecord().size()), 4);
}

int RandomDrawsOf(const std::function<void()>& step) {
  constexpr uint32_t kSeed = 12345;
  SeedRandom(kSeed);
  step();
  // The draw after the step marks where the generator stands: if the step drew 3 times, this is
  // the fourth value, matched after 3 replayed draws.
  const uint16_t next = RandomBelow(65535);
  // One draw is one step of the generator, whatever its range.
  for (int draws = 0; draws < 10000; ++draws) {
    SeedRandom(kSeed);
    for (int i = 0; i < draws; ++i) RandomBelow(2);
    if (RandomBelow(65535) == next) return draws;
  }
  return -1;
}
