#pragma once
// The play loop's and the title's pieces run as the program under the virtual host, with the two
// pages and small sprites of our own in the sprite table: each sprite one colour, so that a test
// can tell from the page which sprite stands where.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "game/game_assets.h"
#include "graphics/display.h"
#include "graphics/sprites.h"
#include "platform/host/virtual/virtual_host.h"
#include "platform/services/program.h"

// The colour of each test sprite: slot + 40. The spiders are 18x18, the cannon frames 18x18, the
// shots 8x4, the logos 20x10 and the backdrop 1x1.
inline constexpr uint8_t kSpriteColourBase = 40;
inline uint8_t SpriteColour(int slot) { return uint8_t(kSpriteColourBase + slot); }

// Runs the body as the program with the pages allocated and the test sprites loaded, in the run
// folder of the options.
int RunWithTestSprites(VirtualHost& host, const std::function<void()>& body,
                       const ProgramOptions& options = {});

// Fonts whose every cell is solid ink of kTextInk, so that a test sees where a text stands: a
// 5x5 small font and an 8x10 large one. WriteSolidFonts puts them into a file of the run folder;
// LoadSolidFonts, run as the program, loads them into font slots 1 and 2.
inline constexpr uint8_t kTextInk = 99;
void WriteSolidFonts(const std::filesystem::path& runFolder);
void LoadSolidFonts();

// The number of random draws that `step` makes, found by reseeding and replaying the generator.
int RandomDrawsOf(const std::function<void()>& step);

inline uint8_t PixelAt(Page page, int x, int y) {
  return page[std::size_t(y) * kPageWidth + std::size_t(x)];
}
