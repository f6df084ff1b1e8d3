/*
 * Draws lines and boxes into a page held between two guard areas, then reads the page back and
 * compares the set of coloured points with an expected set. Each case clears the page, draws once
 * in a colour other than 0 and collects the points of that colour, so missing and extra points
 * both fail. The guard bytes are filled once and stay through every clear, which lets a single
 * check at the end of a test cover all its draws.
 */
#include "graphics/lines.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "graphics/display.h"

namespace {

using Point = std::pair<int, int>;

// A page with guard bytes on both sides, so that a write outside the page shows.
struct GuardedPage {
  // A stray write up to 65536 bytes before or after the page lands in a guard and is noticed; one
  // further out leaves the array.
  static constexpr std::size_t kGuard = 64 * 1024;
  GuardedPage() {
    bytes.fill(0xEE);
    Clear();
  }
  // Only the page goes back to 0, so damage to the guards is not wiped between draws.
  void Clear() { std::fill(bytes.begin() + kGuard, bytes.begin() + kGuard + kPageBytes, 0); }
  Page page() { return Page(bytes.data() + kGuard, kPageBytes); }
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (bytes[i] != 0xEE || bytes[kGuard + kPageBytes + i] != 0xEE) return false;
    }
    return true;
  }
  std::set<Point> Set(uint8_t colour) {
    std::set<Point> points;
    for (int y = 0; y < kPageHeight; ++y) {
      for (int x = 0; x < kPageWidth; ++x) {
        if (page()[std::size_t(y * kPageWidth + x)] == colour) points.insert({x, y});
      }
    }
    return points;
  }
  std::array<uint8_t, kGuard * 2 + kPageBytes> bytes{};
};

class LinesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitGraphics(); }
  GuardedPage guarded;
};

// Traced for (10,20) to (4,22): long is 6 and short 2, so the accumulator starts at 3. It goes 5,
// then 7 less 6 = 1 with a step in y, then 3, 5, 1 with the second step, and 3.
TEST_F(LinesTest, LinesStepAlongTheLeadingAxis) {
  const struct {
    int16_t x1, y1, x2, y2;
    std::set<Point> points;
  } cases[] = {
      {5, 5, 5, 5, {{5, 5}}},
      // x leads: long 3, short 1, the accumulator 1, 2, 0, 1.
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      // y leads.
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      // A tie: y leads and every step is diagonal.
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // Drawn backwards, the same rounding from the other end.
      {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {10, 20, 4, 22, {{10, 20}, {9, 20}, {8, 21}, {7, 21}, {6, 21}, {5, 22}, {4, 22}}},
      // Clipped point by point.
      {7, -10, 7, 5, {{7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}}},
      {320, 0, 320, 199, {}},
      {-2, 197, 3, 202, {{0, 199}}},
      {318, 198, 321, 198, {{318, 198}, {319, 198}}},
  };
  for (const auto& c : cases) {
    guarded.Clear();
    DrawLine(c.x1, c.y1, c.x2, c.y2, 9, guarded.page());
    EXPECT_EQ(guarded.Set(9), c.points) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST_F(LinesTest, LinesOfAnyLengthTouchOnlyThePage) {
  const std::array<std::array<int16_t, 4>, 6> lines{{
      {-32768, -32768, 32767, 32767},
      {-32000, 100, 32000, 100},
      {160, -32000, 160, 32000},
      {32767, -32768, -32768, 32767},
      {-100, 300, 400, -100},
      {0, 0, 319, 199},
  }};
  for (const auto& l : lines) {
    guarded.Clear();
    DrawLine(l[0], l[1], l[2], l[3], 7, guarded.page());
  }
  EXPECT_TRUE(guarded.GuardsIntact());
  // The last line runs corner to corner, both ends included.
  const auto points = guarded.Set(7);
  // x leads over 319 steps with one point for each column, hence 320 points.
  EXPECT_EQ(points.size(), 320u);
  EXPECT_TRUE(points.count({0, 0}) && points.count({319, 199}));
}

// The far edges are left out after the corners are sorted, so equal x values, or a bottom of 0,
// leave nothing to fill.
TEST_F(LinesTest, BoxesExcludeTheirRightColumnAndBottomRow) {
  auto box = [](int x1, int y1, int x2, int y2) {
    std::set<Point> points;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) points.insert({x, y});
    }
    return points;
  };
  const struct {
    int16_t x1, y1, x2, y2;
    std::set<Point> points;
  } cases[] = {
      {0, 193, 320, 200, box(0, 193, 320, 200)},  // the play screen's panel: 7 rows of 320
      {10, 10, 5, 5, box(5, 5, 10, 10)},          // corners in any order
      {5, 10, 10, 5, box(5, 5, 10, 10)},
      {0, -50, 10, 300, box(0, 0, 10, 200)},
      {-5, 198, 3, 260, box(0, 198, 3, 200)},
      {316, 0, 400, 2, box(316, 0, 320, 2)},
      {0, -5, 10, 0, {}},
      {3, 3, 3, 9, {}},
      {0, 200, 10, 210, {}},
      {-32768, -32768, 32767, 32767, box(0, 0, 320, 200)},
  };
  for (const auto& c : cases) {
    guarded.Clear();
    FillBox(c.x1, c.y1, c.x2, c.y2, 18, guarded.page());
    EXPECT_EQ(guarded.Set(18), c.points) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
  EXPECT_TRUE(guarded.GuardsIntact());
}

}  // namespace
