/*
 * Allocates sprites on a reset heap, fills in their pixels and draws them onto a page of one
 * background colour, then compares the page with pixels computed from the sprite's own
 * coordinates. Counting the bytes that differ from the background, together with checking each
 * expected pixel, shows both that the right pixels arrived and that nothing else was written.
 * Tests that loop over cases call the setup again for each one, which drops the earlier sprites
 * along with the heap, so sprites are seldom freed one by one. The allocation tests compare free
 * heap totals before and after instead.
 */
#include "graphics/sprites.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/core/memory.h"
#include "platform/services/heap.h"

namespace {

// A sprite pixel of this value would look like an untouched byte, so the pixel functions must not
// produce it.
constexpr uint8_t kBackground = 0xEE;

// Each test starts from an empty heap and a page of one background colour.
class SpritesTest : public ::testing::Test {
 protected:
  // Resetting the heap also ends the life of any sprite made before, so a test that calls this
  // again must make its sprites anew.
  void SetUp() override {
    ResetMemory();
    ResetHeap();
    pageBytes.fill(kBackground);
  }

  // Builds a sprite whose pixels come from a function of column and row. The block starts with a
  // 4-byte header, and the pixels follow row by row without padding: in a sprite 10 wide, column 3
  // of row 2 is byte 4 + 23 = 27.
  Sprite Make(uint16_t width, uint16_t height, const std::function<uint8_t(int, int)>& pixel) {
    Sprite sprite;
    EXPECT_NE(AllocSprite(width, height, sprite), 0);
    const std::span<uint8_t> block = SpriteBlock(sprite);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        block[4 + std::size_t(row) * width + std::size_t(column)] = pixel(column, row);
      }
    }
    return sprite;
  }

  uint8_t At(int column, int row) const {
    return pageBytes[std::size_t(row) * 320 + std::size_t(column)];
  }
  // Counts bytes that differ from the background, so a pixel drawn twice counts once.
  int Written() const {
    int count = 0;
    for (uint8_t byte : pageBytes) count += byte != kBackground;
    return count;
  }

  std::array<uint8_t, kPageBytes> pageBytes{};
  Page page{pageBytes};
};

// Pixels that name their own place in the sprite, none of them 0 or the background.
std::function<uint8_t(int, int)> Numbered(int width) {
  // The width is captured by value, so the function stays usable after this call returns. Values
  // run from 1 to 230 and then repeat: with width 10, column 3 of row 2 gives 24.
  return [width](int column, int row) { return uint8_t(1 + (row * width + column) % 230); };
}

TEST_F(SpritesTest, AllocSpriteGivesTheRecordLengthAndABlockWithTheHeader) {
  const int32_t freeBefore = HeapFreeTotal();
  Sprite sprite;
  // The 200 pixels add 9 bytes for the record length and 14 for the block, giving 209 and 214.
  EXPECT_EQ(AllocSprite(10, 20, sprite), 209);
  EXPECT_EQ(freeBefore - HeapFreeTotal(), 214);
  const std::span<uint8_t> block = SpriteBlock(sprite);
  ASSERT_EQ(block.size(), 214u);
  // Width and height are stored low byte first.
  EXPECT_EQ(block[0] | block[1] << 8, 10);
  EXPECT_EQ(block[2] | block[3] << 8, 20);
  EXPECT_EQ(SpriteWidth(sprite), 10);
  EXPECT_EQ(SpriteHeight(sprite), 20);

  FreeSprite(sprite);
  EXPECT_EQ(HeapFreeTotal(), freeBefore);
}

TEST_F(SpritesTest, AllocSpriteRefusesBlocksPastSixteenBitsAndLeavesTheSpriteAlone) {
  const struct {
    uint16_t width, height, result;
  } cases[] = {
      {65521, 1, 65530},  // a block of exactly 65535 bytes
      {65522, 1, 0},      // 65536 bytes: the 16-bit size would wrap to 0
      {256, 256, 0},      // 65550 bytes: would wrap to a 14-byte block
      {65535, 65535, 0},  // far past it
      {0, 0, 9},          // an empty sprite still has its header and filler
  };
  for (const auto& c : cases) {
    ResetHeap();
    const int32_t freeBefore = HeapFreeTotal();
    const RealPointer marker{0x1234, 0x0005};
    // The sprite starts with recognisable contents, so a refused allocation can be shown to have
    // left both fields as they were.
    Sprite sprite{marker, 7};
    EXPECT_EQ(AllocSprite(c.width, c.height, sprite), c.result) << c.width << "x" << c.height;
    if (c.result == 0) {
      EXPECT_EQ(sprite.block, marker);
      EXPECT_EQ(sprite.blockBytes, 7);
      EXPECT_EQ(HeapFreeTotal(), freeBefore);
    } else {
      // The block taken from the heap is 5 bytes longer than the returned record length, even for
      // a sprite without pixels: 9 and 14.
      EXPECT_EQ(freeBefore - HeapFreeTotal(), c.result + 5);
    }
  }
}

TEST_F(SpritesTest, AllocSpriteAsksForTheLargestFreeBlockFirst) {
  // Leave a largest free block of 213 bytes, one short of a 10x20 sprite's block.
  while (HeapLargestFree() > 65535 + 213) HeapAlloc(65535);
  // The loop before this leaves at most 65535 + 213 bytes in the largest block, so the difference
  // fits the 16-bit size. What remains is the 213 bytes wanted.
  HeapAlloc(uint16_t(HeapLargestFree() - 213));
  ASSERT_EQ(HeapLargestFree(), 213);

  const int32_t freeBefore = HeapFreeTotal();
  Sprite sprite;
  // The sprite needs 200 + 14 = 214 bytes, one more than the largest free block. The call must
  // return 0 without taking anything.
  EXPECT_EQ(AllocSprite(10, 20, sprite), 0);
  EXPECT_TRUE(sprite.block.IsNull());
  EXPECT_EQ(HeapFreeTotal(), freeBefore);
  // A block of exactly the largest free size fits.
  EXPECT_EQ(AllocSprite(199, 1, sprite), 208);
  // A sprite of 199 pixels needs 199 + 14 = 213 bytes, which uses up the block entirely.
  EXPECT_EQ(HeapLargestFree(), 0);
}

// Where a clipped draw puts the sprite: source rows and columns from `sourceRow`/`sourceColumn`
// on, `rows` x `columns` of them, land at page row `pageRow` and column `pageColumn` on.
struct ClipCase {
  const char* name;
  uint16_t width, height;
  int16_t x, y;
  int sourceRow, pageRow, rows;
  int sourceColumn, pageColumn, columns;
};

TEST_F(SpritesTest, UnscaledDrawsAreClippedOnEveryEdge) {
  // For the top left corner, x = -3 and y = -4 cut three columns and four rows from a 10x10
  // sprite. Source column 3 and row 4 then land at (0, 0), and 7 x 6 = 42 pixels are drawn. A case
  // with 0 rows or columns is judged by the written count alone.
  const ClipCase cases[] = {
      {"inside", 10, 10, 50, 60, 0, 60, 10, 0, 50, 10},
      {"wholly above: y = -h", 10, 10, 50, -10, 0, 0, 0, 0, 0, 0},
      {"bottom row only: y = -h + 1", 10, 10, 50, -9, 9, 0, 1, 0, 50, 10},
      {"rightmost column only: x = -w + 1", 10, 10, -9, 60, 0, 60, 10, 9, 0, 1},
      {"wholly left: x = -w", 10, 10, -10, 60, 0, 0, 0, 0, 0, 0},
      {"right edge: x = 316", 10, 10, 316, 60, 0, 60, 10, 0, 316, 4},
      {"wholly right: x = 320", 10, 10, 320, 60, 0, 0, 0, 0, 0, 0},
      {"bottom edge: y = 195", 10, 10, 50, 195, 0, 195, 5, 0, 50, 10},
      {"below: y = 200", 10, 10, 50, 200, 0, 0, 0, 0, 0, 0},
      {"top left corner", 10, 10, -3, -4, 4, 0, 6, 3, 0, 7},
      {"bottom right corner", 10, 10, 315, 197, 0, 197, 3, 0, 315, 5},
      {"taller than the page, from above", 3, 250, 7, -20, 20, 0, 200, 0, 7, 3},
      {"wider than the page, from the left", 400, 2, -30, 10, 0, 10, 2, 30, 0, 320},
      {"far left and above", 10, 10, -32768, -32768, 0, 0, 0, 0, 0, 0},
      {"far right and below", 10, 10, 32767, 32767, 0, 0, 0, 0, 0, 0},
  };
  // Both draws must give the same page here because the numbered pixels contain no 0, the one
  // value they treat differently.
  for (const bool opaque : {false, true}) {
    for (const ClipCase& c : cases) {
      SetUp();
      Sprite sprite = Make(c.width, c.height, Numbered(c.width));
      if (opaque) {
        PutSpriteOpaque(c.x, c.y, sprite, page);
      } else {
        PutSprite(c.x, c.y, sprite, page);
      }
      SCOPED_TRACE(std::string(c.name) + (opaque ? " opaque" : " transparent"));
      // The count rules out writes outside the expected rectangle, which the pixel loop below does
      // not look at.
      EXPECT_EQ(Written(), c.rows * c.columns);
      for (int row = 0; row < c.rows; ++row) {
        for (int column = 0; column < c.columns; ++column) {
          ASSERT_EQ(At(c.pageColumn + column, c.pageRow + row),
                    Numbered(c.width)(c.sourceColumn + column, c.sourceRow + row))
              << "page row " << c.pageRow + row << " column " << c.pageColumn + column;
        }
      }
    }
  }
}

TEST_F(SpritesTest, PutSpriteLeavesThePageUnderZeroPixelsAndOpaqueWritesThem) {
  const auto checker = [](int column, int row) { return uint8_t((column + row) % 2 ? 9 : 0); };
  Sprite sprite = Make(4, 4, checker);
  PutSprite(0, 0, sprite, page);
  EXPECT_EQ(At(0, 0), kBackground);
  EXPECT_EQ(At(1, 0), 9);
  // Half of the 16 pixels in the checker are 0, so the transparent draw changes 8 bytes and the
  // opaque one all 16.
  EXPECT_EQ(Written(), 8);

  PutSpriteOpaque(0, 0, sprite, page);
  EXPECT_EQ(At(0, 0), 0);
  EXPECT_EQ(At(1, 0), 9);
  EXPECT_EQ(Written(), 16);
}

TEST_F(SpritesTest, ScaledDrawsStepInEightDotEightFixedPoint) {
  const struct {
    const char* name;
    uint16_t targetWidth, targetHeight;
    // The source row or column shown at each target row or column. For 20x20 the row step is 576 /
    // 19 = 30, times 4 = 120, and target row r shows (r + 1) * 120 / 256: row 15 gives 1920 / 256
    // = 7, and so does row 16 with 2040.
    std::vector<int> rows, columns;
  } cases[] = {
      // Same size: the first row drawn already stands one step in, so the top row is not drawn.
      {"10x10 to 10x10", 10, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // xstep 128, ystep 120.
      {"10x10 to 20x20",
       20,
       20,
       {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 7, 8, 8},
       {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}},
      {"10x10 to 5x3", 5, 3, {4, 9}, {0, 2, 4, 6, 8}},
  };
  const auto pixel = [](int column, int row) { return uint8_t(1 + row * 10 + column); };
  for (const bool transparent : {false, true}) {
    for (const auto& c : cases) {
      SetUp();
      Sprite sprite = Make(10, 10, pixel);
      const int16_t x = 40;
      const int16_t y = 30;
      if (transparent) {
        PutSpriteScaledTransparent(x, y, c.targetWidth, c.targetHeight, sprite, page);
      } else {
        PutSpriteScaled(x, y, c.targetWidth, c.targetHeight, sprite, page);
      }
      SCOPED_TRACE(std::string(c.name) + (transparent ? " transparent" : " opaque"));
      // A scaled draw covers one row less than the target height, while all the target columns are
      // drawn.
      EXPECT_EQ(Written(), c.targetWidth * (c.targetHeight - 1));
      for (std::size_t row = 0; row < c.rows.size(); ++row) {
        for (std::size_t column = 0; column < c.columns.size(); ++column) {
          ASSERT_EQ(At(x + int(column), y + int(row)), pixel(c.columns[column], c.rows[row]))
              << "target row " << row << " column " << column;
        }
      }
    }
  }
}

// The column step is 6400 / 2 * 4 = 12800, or 50 whole columns, so columns 0 and 50 are shown. The
// row step is 64 * 49 / 1 * 4 = 12544, exactly 49 rows, and the single row drawn stands one step
// in, at row 49.
TEST_F(SpritesTest, AWideSpriteShrunkToTwoByTwoShowsOneRowOfTwoPixels) {
  Sprite sprite = Make(100, 50, [](int column, int row) {
    if (row == 49 && column == 0) return uint8_t(200);
    if (row == 49 && column == 50) return uint8_t(201);
    return uint8_t(1);
  });
  PutSpriteScaled(10, 10, 2, 2, sprite, page);
  EXPECT_EQ(Written(), 2);
  EXPECT_EQ(At(10, 10), 200);
  EXPECT_EQ(At(11, 10), 201);
}

TEST_F(SpritesTest, ScaledDrawsAreCutAtThePageEdges) {
  const auto pixel = [](int column, int row) { return uint8_t(1 + row * 10 + column); };
  const struct {
    const char* name;
    int16_t x, y;
    uint16_t targetWidth, targetHeight;
    // The end values are exclusive. At the top edge, a target height of 11 gives 10 rows, on page
    // rows -3 to 6, of which 0 to 6 remain.
    int firstColumn, endColumn, firstRow, endRow;  // page columns and rows drawn
  } cases[] = {
      {"right edge", 300, 20, 40, 11, 300, 320, 20, 30},
      {"bottom edge", 20, 190, 10, 30, 20, 30, 190, 200},
      {"left edge", -5, 20, 10, 11, 0, 5, 20, 30},
      {"top edge", 20, -3, 10, 11, 20, 30, 0, 7},
      {"past the right", 320, 20, 10, 11, 0, 0, 0, 0},
      {"past the bottom", 20, 200, 10, 11, 0, 0, 0, 0},
      {"far left", -32768, 20, 65535, 11, 0, 320, 20, 30},
  };
  for (const bool transparent : {false, true}) {
    for (const auto& c : cases) {
      SetUp();
      Sprite sprite = Make(10, 10, pixel);
      if (transparent) {
        PutSpriteScaledTransparent(c.x, c.y, c.targetWidth, c.targetHeight, sprite, page);
      } else {
        PutSpriteScaled(c.x, c.y, c.targetWidth, c.targetHeight, sprite, page);
      }
      SCOPED_TRACE(std::string(c.name) + (transparent ? " transparent" : " opaque"));
      EXPECT_EQ(Written(), (c.endColumn - c.firstColumn) * (c.endRow - c.firstRow));
      // What lands on the page is what the unclipped draw puts there.
      const uint16_t columnStep = uint16_t((64 * 10 / c.targetWidth) * 4);
      const uint16_t rowStep = uint16_t((64 * 9 / (c.targetHeight - 1)) * 4);
      for (int row = c.firstRow; row < c.endRow; ++row) {
        for (int column = c.firstColumn; column < c.endColumn; ++column) {
          // Positions count from the unclipped corner, so cutting does not shift the picture. With
          // y = -3, page row 0 is target row 3 and shows source row 4 * 228 / 256 = 3.
          const int targetRow = row - c.y;
          const int targetColumn = column - c.x;
          // The extra step matches a first row that already stands one step into the sprite;
          // columns start at 0.
          const int sourceRow = uint16_t((targetRow + 1) * rowStep) >> 8;
          const int sourceColumn = uint16_t(targetColumn * columnStep) >> 8;
          ASSERT_EQ(At(column, row), pixel(sourceColumn, sourceRow)) << row << "," << column;
        }
      }
    }
  }
}

TEST_F(SpritesTest, ScaledTransparentLeavesZeroPixelsOut) {
  Sprite sprite = Make(2, 3, [](int column, int) { return uint8_t(column == 0 ? 0 : 5); });
  PutSpriteScaledTransparent(0, 0, 2, 3, sprite, page);
  EXPECT_EQ(At(0, 0), kBackground);
  EXPECT_EQ(At(1, 0), 5);
  // The opaque draw goes over the same place, so the 0 pixels that were left out before now
  // replace the background.
  PutSpriteScaled(0, 0, 2, 3, sprite, page);
  EXPECT_EQ(At(0, 0), 0);
}

TEST_F(SpritesTest, HugeTargetsFillThePageAndDegenerateOnesDrawNothing) {
  Sprite sprite = Make(10, 10, [](int column, int row) { return uint8_t(1 + row * 10 + column); });
  // Steps of 0: every target pixel shows source pixel (0, 0).
  PutSpriteScaled(0, 0, 65535, 65535, sprite, page);
  EXPECT_EQ(Written(), 64000);
  EXPECT_EQ(At(319, 199), 1);

  // The page is full after the huge draw and has to be cleared. The heap is reset too, so the
  // first sprite can no longer be used.
  SetUp();
  Sprite second = Make(10, 10, [](int, int) { return uint8_t(3); });
  for (const auto& [targetWidth, targetHeight] :
       std::vector<std::pair<uint16_t, uint16_t>>{{0, 10}, {10, 0}, {10, 1}}) {
    // A target one row high draws nothing, just like a width or height of 0, because the rows
    // drawn number one less than the height.
    PutSpriteScaled(5, 5, targetWidth, targetHeight, second, page);
    PutSpriteScaledTransparent(5, 5, targetWidth, targetHeight, second, page);
  }
  EXPECT_EQ(Written(), 0);
}

TEST_F(SpritesTest, SpritesWithoutPixelsOrBeyondTheirBlockDrawNothing) {
  Sprite empty;
  ASSERT_EQ(AllocSprite(0, 7, empty), 9);
  // A header that claims more pixels than the block holds, as a record read short can leave.
  Sprite liar = Make(10, 10, [](int, int) { return uint8_t(4); });
  const std::span<uint8_t> block = SpriteBlock(liar);
  // Changing the low bytes makes the header claim 200 x 200 = 40000 pixels over a block of 10 x 10
  // + 14 = 114 bytes. The draws must measure the claim against the block.
  block[0] = 200;
  block[2] = 200;
  // A sprite that was never allocated has no block; its width reads as 0 and its block as an empty
  // span.
  const Sprite none;
  for (const Sprite* sprite :
       {static_cast<const Sprite*>(&empty), static_cast<const Sprite*>(&liar), &none}) {
    PutSprite(0, 0, *sprite, page);
    PutSpriteOpaque(0, 0, *sprite, page);
    PutSpriteScaled(0, 0, 20, 20, *sprite, page);
    PutSpriteScaledTransparent(0, 0, 20, 20, *sprite, page);
  }
  EXPECT_EQ(Written(), 0);
  EXPECT_EQ(SpriteWidth(none), 0);
  EXPECT_TRUE(SpriteBlock(none).empty());
}

}  // namespace
