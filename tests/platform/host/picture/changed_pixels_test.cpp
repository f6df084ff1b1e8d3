// The changed pixels of a frame and the rectangles that cover them: every change covered, little
// else, and in few rectangles.

#include "platform/host/picture/changed_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Compares two 320x200 frames row by row and checks that the marks left in a ChangedPixels, and
// the rectangles made from them, agree with the changes the test put in. Frames holds two equal
// pictures; a test alters bytes of the second, Compare passes all 200 rows to MarkRow, and
// Rectangles then gives the cover that Covers and AreaOf measure. Changes must be made before
// Compare, as it reads the frames as they are at the call.
struct Frames {
  std::vector<uint8_t> shown = std::vector<uint8_t>(64000);
  std::vector<uint8_t> now = std::vector<uint8_t>(64000);
  Frames() {
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = uint8_t(i * 31 % 253);
    now = shown;
  }
  // The XOR changes whatever value is there, but a second call for the same pixel puts the old
  // value back, so changes that land on one pixel twice cancel out.
  void Change(int x, int y) { now[std::size_t(y * 320 + x)] ^= 0x40; }
  void ChangeBox(const PictureRect& box) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) Change(x, y);
    }
  }
  // Every row compared, as the host does with each frame.
  ChangedPixels Compare() const {
    ChangedPixels changed;
    for (int row = 0; row < 200; ++row) {
      changed.MarkRow(row, shown.data() + row * 320, now.data() + row * 320);
    }
    return changed;
  }
};

bool Covers(const std::vector<PictureRect>& rects, int x, int y) {
  for (const PictureRect& r : rects) {
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  }
  return false;
}

// Overlapping rectangles count twice, so a cover that overlaps itself comes out larger than the
// pixels it covers.
int AreaOf(const std::vector<PictureRect>& rects) {
  int area = 0;
  for (const PictureRect& r : rects) area += r.width * r.height;
  return area;
}

TEST(ChangedPixels, MarksExactlyThePixelsThatDiffer) {
  Frames frames;
  std::mt19937 random(5);
  std::vector<std::pair<int, int>> changes = {{0, 0}, {319, 199}, {63, 5}, {64, 5}, {7, 9}, {8, 9}};
  for (int i = 0; i < 300; ++i) changes.push_back({int(random() % 320), int(random() % 200)});
  for (auto [x, y] : changes) {
    // Taken from shown rather than from now, so a pixel drawn twice in the list still ends up
    // different.
    frames.now[std::size_t(y * 320 + x)] = uint8_t(~frames.shown[std::size_t(y * 320 + x)]);
  }
  const ChangedPixels changed = frames.Compare();
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      wrong += changed.IsMarked(x, y) !=
               (frames.now[std::size_t(y * 320 + x)] != frames.shown[std::size_t(y * 320 + x)]);
    }
  }
  EXPECT_EQ(wrong, 0);
  ChangedPixels none;
  EXPECT_FALSE(none.MarkRow(7, frames.shown.data(), frames.shown.data()));
  // The rows passed do differ at column 0, so the false can only come from the row number.
  EXPECT_FALSE(none.MarkRow(200, frames.shown.data(), frames.now.data())) << "no row 200";
  EXPECT_FALSE(none.Any());
}

TEST(ChangedPixels, RectanglesCoverEveryChangeInFewRectangles) {
  const struct {
    const char* name;
    std::vector<PictureRect> boxes;
    std::size_t mostRects;
    // Where the limit equals the area of the boxes, covering them all leaves no room for an
    // unchanged pixel. The two pixels at columns 100 and 106 may share one rectangle, 7 columns
    // wide.
    int mostArea;
  } cases[] = {
      {"nothing", {}, 0, 0},
      {"one pixel", {{100, 50, 1, 1}}, 1, 1},
      {"a spider's box across three bands", {{30, 5, 18, 18}}, 1, 18 * 18},
      {"a thread's column down the screen", {{111, 0, 1, 150}}, 1, 150},
      {"two boxes far apart in one band", {{10, 60, 18, 4}, {250, 60, 18, 4}}, 2, 2 * 18 * 4},
      {"two pixels a few columns apart", {{100, 99, 1, 1}, {106, 99, 1, 1}}, 1, 7},
      {"the corners", {{0, 0, 1, 1}, {319, 0, 1, 1}, {0, 199, 1, 1}, {319, 199, 1, 1}}, 4, 4},
      {"everything", {{0, 0, 320, 200}}, 1, 64000},
  };
  for (const auto& c : cases) {
    Frames frames;
    for (const PictureRect& box : c.boxes) frames.ChangeBox(box);
    const std::vector<PictureRect> rects = frames.Compare().Rectangles();
    EXPECT_LE(rects.size(), c.mostRects) << c.name;
    EXPECT_LE(AreaOf(rects), c.mostArea) << c.name;
    for (const PictureRect& box : c.boxes) {
      for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
          ASSERT_TRUE(Covers(rects, x, y)) << c.name << ": " << x << "," << y;
        }
      }
    }
    for (const PictureRect& r : rects) {
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= 320 && r.y + r.height <= 200) << c.name;
    }
  }
}

TEST(ChangedPixels, ScatteredChangesAreAllCoveredAndMarkAllIsOneRectangle) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    Frames frames;
    std::vector<std::pair<int, int>> changes;
    for (int i = 0; i < 40; ++i) changes.push_back({int(random() % 320), int(random() % 200)});
    for (auto [x, y] : changes) frames.Change(x, y);
    const std::vector<PictureRect> rects = frames.Compare().Rectangles();
    for (auto [x, y] : changes) {
      const std::size_t at = std::size_t(y * 320 + x);
      // A pixel drawn twice is back at its old value and needs no cover.
      if (frames.now[at] != frames.shown[at]) {
        ASSERT_TRUE(Covers(rects, x, y)) << x << "," << y;
      }
    }
    EXPECT_LT(AreaOf(rects), 64000 / 4) << "round " << round;
  }
  ChangedPixels all;
  all.MarkAll();
  EXPECT_EQ(all.Rectangles(), (std::vector<PictureRect>{{0, 0, 320, 200}}));
  all.Clear();
  EXPECT_TRUE(all.Rectangles().empty());
  // The end column is exclusive and both ends are clipped: -5 to 3 marks columns 0, 1 and 2, and
  // 318 to 400 marks 318 and 319.
  all.Mark(10, -5, 3);
  all.Mark(10, 318, 400);
  EXPECT_TRUE(all.IsMarked(0, 10) && all.IsMarked(2, 10) && !all.IsMarked(3, 10));
  EXPECT_TRUE(all.IsMarked(319, 10) && !all.IsMarked(317, 10));
}

}  // namespace
