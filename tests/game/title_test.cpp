#include "game/title.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "game/ready_screen.h"
#include "graphics/palette.h"
#include "graphics/sprites.h"
#include "tests/game/play_fixture.h"

namespace {

// The target sizes of a zoom of a logo, from width 2 up to its own width.
std::vector<std::pair<int, int>> ZoomSizes(uint16_t width, uint16_t height) {
  std::vector<std::pair<int, int>> sizes;
  ZoomHeight zoom(width, height);
  for (int k = 2; k <= width; ++k) {
    sizes.push_back({k, zoom.Current()});
    zoom.Step();
  }
  return sizes;
}

TEST(TitleZoom, LogoKeepsItsProportionsWithHalvesRoundedUp) {
  const auto sizes = ZoomSizes(200, 100);
  ASSERT_EQ(sizes.size(), 199u);
  const std::vector<std::pair<int, int>> first{{2, 2}, {3, 3}, {4, 3}, {5, 4}, {6, 4}, {7, 5}};
  const std::vector<std::pair<int, int>> shown(sizes.begin(), sizes.begin() + 6);
  EXPECT_EQ(shown, first);
  EXPECT_EQ(sizes.back(), (std::pair<int, int>{200, 101}));
  for (const auto& [k, h] : sizes) EXPECT_EQ(h, 2 + (k - 1) / 2) << k;

  // A square logo grows one row a column; a flat one stays 2 high for a long while.
  for (const auto& [k, h] : ZoomSizes(50, 50)) EXPECT_EQ(h, k);
  const auto flat = ZoomSizes(100, 10);
  EXPECT_EQ(flat[4].second, 2);  // 2 + 4 * 0.1 = 2.4
  EXPECT_EQ(flat[5].second, 3);  // 2.5 rounds up
  EXPECT_EQ(flat.back().second, 12);
  EXPECT_TRUE(ZoomSizes(1, 50).empty());
}

// Exact halves that a sum of H / W in binary floating point brings out just below the half.
TEST(TitleZoom, ExactHalvesAreRoundedUpwards) {
  const struct {
    uint16_t width, height;
    int frame;
    int targetHeight;
  } cases[] = {
      {60, 46, 47, 37},  // 2 + 45 x 46 / 60 = 36.5
      {10, 3, 7, 4},     // 2 + 5 x 0.3 = 3.5
      {20, 7, 12, 6},    // 2 + 10 x 0.35 = 5.5
      {250, 55, 27, 8},  // 2 + 25 x 0.22 = 7.5
      {65535, 65535, 65535, 65535},
  };
  for (const auto& c : cases) {
    const auto sizes = ZoomSizes(c.width, c.height);
    EXPECT_EQ(sizes[std::size_t(c.frame - 2)], (std::pair<int, int>{c.frame, c.targetHeight}))
        << c.width << "x" << c.height;
  }
}

TEST(TitlePrompt, GlidesBetweenNineAndTwoHundredFortyOne) {
  Prompt prompt;
  std::vector<int> xs;
  for (int frame = 0; frame < 1000; ++frame) {
    prompt.Step();
    xs.push_back(prompt.x);
  }
  EXPECT_EQ(xs[0], 1);
  EXPECT_EQ(xs[239], 240);
  EXPECT_EQ(xs[240], 241);  // the turn
  EXPECT_EQ(xs[241], 240);
  EXPECT_EQ(xs[471], 10);
  EXPECT_EQ(xs[472], 9);  // the other turn
  EXPECT_EQ(xs[473], 10);
  int lowest = 1000, highest = 0;
  for (std::size_t i = 20; i < xs.size(); ++i) {
    lowest = std::min(lowest, xs[i]);
    highest = std::max(highest, xs[i]);
  }
  EXPECT_EQ(lowest, 9);
  EXPECT_EQ(highest, 241);

  Prompt at;
  const struct {
    uint16_t x;
    uint8_t offset;
  } colours[] = {{1, 4}, {31, 4}, {32, 5}, {223, 10}, {224, 11}, {241, 11}};
  for (const auto& c : colours) {
    at.x = c.x;
    EXPECT_EQ(at.ColourOffset(), c.offset) << c.x;
  }
}

TEST(TitleRain, ColumnsComeInAsASlantingFront) {
  VirtualHost host;
  RunWithTestSprites(host, [] {
    // Spiders of our own, 18 wide and 60 high, each row its own colour, so that the page shows
    // which row of the sprite lies on page row 0.
    for (int slot : {0, 1}) {
      Sprite& spider = Assets().sprites[std::size_t(slot)];
      FreeSprite(spider);
      AllocSprite(18, 60, spider);
      const auto block = SpriteBlock(spider);
      for (int row = 0; row < 60; ++row) {
        for (int col = 0; col < 18; ++col)
          block[std::size_t(4 + row * 18 + col)] = uint8_t(row + 1);
      }
    }
    ClearPage(VisiblePage(), 0);
    RainFrame(1);
    // Column 1 stands with its top at row -2, column 18 at row -53.
    EXPECT_EQ(PixelAt(VisiblePage(), 0, 0), 3);
    EXPECT_EQ(PixelAt(VisiblePage(), 17, 0), 3);
    EXPECT_EQ(PixelAt(VisiblePage(), 18, 0), 6);  // column 2 at -5
    EXPECT_EQ(PixelAt(VisiblePage(), 306, 0), 54);
    EXPECT_EQ(PixelAt(VisiblePage(), 306, 6), 60);
    EXPECT_EQ(PixelAt(VisiblePage(), 306, 7), 0);
    EXPECT_EQ(PixelAt(VisiblePage(), 319, 0), 54);  // the last column is cut at the right edge

    // In the last frame every top lies at row 201 or below: nothing shows.
    ClearPage(VisiblePage(), 0);
    RainFrame(255);
    for (uint8_t pixel : VisiblePage()) ASSERT_EQ(pixel, 0);
    // Frame 202: column 1 has its top on the bottom row, column 2 three rows higher.
    RainFrame(202);
    EXPECT_EQ(PixelAt(VisiblePage(), 0, 199), 1);
    EXPECT_EQ(PixelAt(VisiblePage(), 0, 198), 0);
    EXPECT_EQ(PixelAt(VisiblePage(), 18, 199), 4);
    EXPECT_EQ(PixelAt(VisiblePage(), 18, 196), 1);
  });
}

}  // namespace

namespace {

TEST(ReadyBanner, SpreadsToTwentyFiveClosesToMinusTwelveAndSettlesAtZero) {
  const std::vector<int16_t> spacings = BannerSpacings();
  ASSERT_EQ(spacings.size(), 95u);
  EXPECT_EQ(spacings.front(), -20);
  EXPECT_EQ(spacings[45], 25);
  EXPECT_EQ(spacings[46], 24);
  EXPECT_EQ(spacings[82], -12);
  EXPECT_EQ(spacings[83], -11);
  EXPECT_EQ(spacings.back(), 0);
  for (std::size_t i = 1; i < spacings.size(); ++i) {
    EXPECT_EQ(std::abs(spacings[i] - spacings[i - 1]), 1) << i;
  }
}

TEST(ReadyBanner, LeavesBlackPagesAndTheGamesPalette) {
  VirtualHost host;
  // Enter once the 95 banner frames are over: one typed before would be dropped.
  host.ScheduleKeyAtRetrace(400, 13, 0x1C);
  bool returned = false;
  std::array<PaletteEntry, 256> after{};
  const int exitCode = RunWithTestSprites(host, [&] {
    for (int i = 0; i < 256; ++i)
      SetPaletteEntry(uint8_t(i), uint8_t(i % 64), 7, uint8_t(63 - i % 64));
    SaveTargetPalette();
    ClearPage(VisiblePage(), 5);
    ClearPage(WorkPage(), 6);
    ClearPage(BackdropPage(), 7);
    ReadyScreen();
    returned = true;
    for (uint8_t pixel : VisiblePage()) ASSERT_EQ(pixel, 0);
    for (uint8_t pixel : WorkPage()) ASSERT_EQ(pixel, 0);
    for (uint8_t pixel : BackdropPage()) ASSERT_EQ(pixel, 0);
    for (int i = 0; i < 256; ++i) {
      GetPaletteEntry(uint8_t(i), after[std::size_t(i)].red, after[std::size_t(i)].green,
                      after[std::size_t(i)].blue);
    }
  });
  EXPECT_EQ(exitCode, 0) << host.ConsoleText();
  EXPECT_TRUE(returned);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(after[std::size_t(i)], TargetPalette()[std::size_t(i)]);
}

}  // namespace
