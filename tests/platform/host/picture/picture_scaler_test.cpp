// The three ways of scaling the picture: where it lies, which game pixel each screen pixel shows,
// and the one pass that paints it.

#include "platform/host/picture/picture_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// Checks the scaler in two halves: the layout, which turns a mode and a window size into a picture
// rectangle with one ScaleTap for each screen column and row, and the painting that follows those
// taps. A tap names a game pixel and the share, in 256ths, that the next one gets. CountAxis
// checks taps on their own; ByTheTaps works out each screen pixel from them slowly, as the
// standard for PaintPicture and PaintPictureRects. ScreenRectOf carries a game rectangle over to
// the screen, and painting just those rectangles over the old frame must match a full paint.
TEST(IntegerScaling, TakesTheLargestRowFactorAndTheColumnFactorNearestTo4To3) {
  // The picture is 4:3 when the column factor is 5/6 of the row factor: 320 * c / (200 * r) = 4/3.
  // For 1080 lines r is 1080 / 200 = 5 and c is 4.17, so 4. At 800x600 three rows would fit, but
  // 2.5 columns go up to 3, as at 960x720, and 3 * 320 = 960 is too wide, so both factors drop to
  // 2. A window too small for the game picture in either direction gives {0, 0}.
  const struct {
    int width;
    int height;
    WholeFactors factors;
  } cases[] = {
      {960, 720, {3, 3}},    // 4:3 would need 3.6 rows a pixel: square pixels, 960x600
      {1920, 1080, {4, 5}},  // 1280x1000, 4% from 4:3 rather than 1600x1000
      {1600, 1200, {5, 6}},  // exactly 4:3
      {2560, 1440, {6, 7}}, {3840, 2160, {8, 10}}, {800, 600, {2, 2}}, {640, 480, {2, 2}},
      {320, 200, {1, 1}},   {319, 720, {0, 0}},    {960, 199, {0, 0}}, {0, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntegerFactors(c.width, c.height), c.factors) << c.width << "x" << c.height;
  }
}

TEST(PictureLayout, EachModePlacesThePictureAndCentresIt) {
  // A 300x200 window is too narrow for 320 columns, so the 4:3 rule applies: 200 * 4 / 3 is cut to
  // 266, and (300 - 266) / 2 = 17 is left at each side.
  const struct {
    ScalingMode mode;
    int width;
    int height;
    PictureRect picture;
  } cases[] = {
      {ScalingMode::Sharp, 960, 720, {0, 0, 960, 720}},
      {ScalingMode::Nearest, 960, 720, {0, 0, 960, 720}},
      {ScalingMode::Integer, 960, 720, {0, 60, 960, 600}},
      {ScalingMode::Sharp, 1920, 1080, {240, 0, 1440, 1080}},
      {ScalingMode::Integer, 1920, 1080, {320, 40, 1280, 1000}},
      {ScalingMode::Integer, 300, 200, {17, 0, 266, 200}},  // too small: laid out as sharp
      {ScalingMode::Sharp, 0, 720, {}},
  };
  for (const auto& c : cases) {
    const PictureLayout layout = LayOutPicture(c.mode, c.width, c.height);
    EXPECT_EQ(layout.picture, c.picture) << ScalingModeName(c.mode) << " " << c.width;
    EXPECT_EQ(layout.columns.size(), std::size_t(c.picture.width));
    EXPECT_EQ(layout.rows.size(), std::size_t(c.picture.height));
  }
}

// How many screen pixels show each game pixel: a whole one for each it shows alone, and its share
// of each it is blended into.
struct AxisCount {
  std::vector<int> solid;
  std::vector<double> shown;
  std::vector<int> blendsAtEdge;  // the screen pixels mixing game pixels n and n + 1
  int blended = 0;
  bool ordered = true;
};

// A tap of weight 0 shows its source alone; any other weight also gives weight / 256 to source +
// 1, so a weight of 64 adds 0.75 to one game pixel and 0.25 to the next. A blended tap must not
// name the last game pixel, as the counters are indexed unchecked.
AxisCount CountAxis(const std::vector<ScaleTap>& taps, int sourceSize) {
  AxisCount count;
  count.solid.assign(std::size_t(sourceSize), 0);
  count.shown.assign(std::size_t(sourceSize), 0.0);
  count.blendsAtEdge.assign(std::size_t(sourceSize), 0);
  for (std::size_t i = 0; i < taps.size(); ++i) {
    const ScaleTap tap = taps[i];
    if (i > 0 && tap.source < taps[i - 1].source) count.ordered = false;
    if (tap.weight == 0) {
      ++count.solid[tap.source];
      count.shown[tap.source] += 1;
      continue;
    }
    ++count.blended;
    ++count.blendsAtEdge[tap.source];
    count.shown[tap.source] += (256 - tap.weight) / 256.0;
    count.shown[tap.source + 1u] += tap.weight / 256.0;
  }
  return count;
}

TEST(SharpScaling, EveryGamePixelIsTheSameSizeToWithinOneBlendedPixel) {
  const struct {
    int source;
    int destination;
  } cases[] = {{200, 720}, {320, 1440}, {200, 1080}, {320, 960},
               {200, 600}, {320, 400},  {200, 210},  {320, 333}};
  for (const auto& c : cases) {
    const AxisCount count =
        CountAxis(AxisTaps(ScalingMode::Sharp, c.source, c.destination), c.source);
    const int factor = c.destination / c.source;
    const double size = double(c.destination) / c.source;
    EXPECT_TRUE(count.ordered);
    for (std::size_t pixel = 0; pixel < count.solid.size(); ++pixel) {
      EXPECT_LE(count.blendsAtEdge[pixel], 1) << c.source << " onto " << c.destination;
      // At 200 onto 720 the factor is 3 and the size 3.6, so each game row needs at least 2
      // unblended lines, and 2.6 to 4.6 in all.
      EXPECT_GE(count.solid[pixel], factor - 1) << c.source << " onto " << c.destination;
      EXPECT_NEAR(count.shown[pixel], size, 1.0)
          << c.source << " onto " << c.destination << ", game pixel " << pixel;
    }
    if (c.destination % c.source == 0) {
      EXPECT_EQ(count.blended, 0) << "a whole factor blends nothing";
    }
  }
}

TEST(NearestScaling, RowsAlternateBetweenTwoHeightsWhereTheFactorIsNotWhole) {
  const AxisCount count = CountAxis(AxisTaps(ScalingMode::Nearest, 200, 720), 200);
  EXPECT_EQ(count.blended, 0);
  int threes = 0;
  int fours = 0;
  for (int solid : count.solid) {
    threes += solid == 3;
    fours += solid == 4;
  }
  // 80 rows of 3 and 120 of 4 make 240 + 480 = 720 lines and 200 rows, so no other height occurs.
  EXPECT_EQ(threes, 80);
  EXPECT_EQ(fours, 120);
}

// A frame whose every pixel has its own colour in a palette of distinct channels.
struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::array<uint32_t, 256> colours{};
  // Indices stay below 251 and step by 7 along a row and 13 down a column, so direct neighbours
  // differ and a tap off by one game pixel shows up in the colour.
  Frame() {
    for (int y = 0; y < kGameHeight; ++y) {
      for (int x = 0; x < kGameWidth; ++x)
        pixels[std::size_t(y * 320 + x)] = uint8_t((x * 7 + y * 13) % 251);
    }
    // Entry 10 is 0xFF0AF51E. The top byte is 0xFF in every entry, and mixing two of them keeps
    // it: (255 * (256 - w) + 255 * w) >> 8 = 255. No painted pixel can therefore equal the
    // 0x12345678 that Screen starts with.
    for (uint32_t i = 0; i < 256; ++i)
      colours[i] = 0xFF000000u | (i << 16) | ((255 - i) << 8) | (i * 3 % 256);
  }
};

struct Screen {
  int width;
  int height;
  // In pixels, not bytes, and seven wider than the window, so that a painter which takes width for
  // pitch or runs past a row is noticed. It must be declared before pixels, whose size is worked
  // out from it.
  int pitch;
  std::vector<uint32_t> pixels;
  Screen(int w, int h)
      : width(w), height(h), pitch(w + 7), pixels(std::size_t(pitch) * h, 0x12345678u) {}
  uint32_t At(int x, int y) const { return pixels[std::size_t(y) * pitch + x]; }
};

TEST(PaintPicture, EveryGamePixelShowsItsColourAtItsCentreInEveryMode) {
  const Frame frame;
  for (ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Integer}) {
    for (auto [width, height] : {std::pair{960, 720}, std::pair{1920, 1080}, std::pair{700, 500}}) {
      Screen screen(width, height);
      const PictureLayout layout = LayOutPicture(mode, width, height);
      std::vector<uint32_t> lines;
      PaintBars(layout, 0xFF000000u, screen.pixels.data(), screen.pitch);
      PaintPicture(layout, frame.pixels, frame.colours, screen.pixels.data(), screen.pitch, lines);
      const PictureRect& p = layout.picture;
      int wrong = 0;
      for (int y = 0; y < kGameHeight; ++y) {
        for (int x = 0; x < kGameWidth; ++x) {
          const int sx = p.x + int((x + 0.5) * p.width / kGameWidth);
          const int sy = p.y + int((y + 0.5) * p.height / kGameHeight);
          wrong += screen.At(sx, sy) != frame.colours[frame.pixels[std::size_t(y * 320 + x)]];
        }
      }
      EXPECT_EQ(wrong, 0) << ScalingModeName(mode) << " at " << width << "x" << height;
      if (p.y > 0) {
        EXPECT_EQ(screen.At(width / 2, p.y - 1), 0xFF000000u) << "the bar above";
      }
      if (p.x > 0) {
        EXPECT_EQ(screen.At(p.x - 1, height / 2), 0xFF000000u) << "the bar at the left";
      }
      EXPECT_EQ(screen.At(width, 0), 0x12345678u) << "nothing past the row's width";
    }
  }
}

// The picture as the taps define it, one screen pixel at a time: each game row through the column
// taps (a blended column mixes its two game pixels), then each screen row through the row taps.
uint32_t MixedChannels(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t mixed = 0;
  for (int shift : {0, 8, 16, 24}) {
    const uint32_t ca = (a >> shift) & 0xFF;
    const uint32_t cb = (b >> shift) & 0xFF;
    // Each channel is rounded down by itself: 10 and 20 at weight 64 give (1920 + 1280) >> 8 = 12.
    // The tests compare exact values, so a painter that rounds otherwise fails.
    mixed |= ((ca * (256 - weight) + cb * weight) >> 8) << shift;
  }
  return mixed;
}

// x and y count from the picture's corner, not the window's. Columns are mixed and rounded before
// rows; the other order could round to a different value.
uint32_t ByTheTaps(const PictureLayout& layout, const Frame& frame, int x, int y) {
  auto columnOf = [&](int gameRow) {
    const ScaleTap tap = layout.columns[std::size_t(x)];
    const uint8_t* row = frame.pixels.data() + gameRow * 320;
    const uint32_t colour = frame.colours[row[tap.source]];
    // source + 1 is read only when the weight asks for it, as at game column 319 it would lie
    // outside the row.
    return tap.weight == 0 ? colour
                           : MixedChannels(colour, frame.colours[row[tap.source + 1]], tap.weight);
  };
  const ScaleTap tap = layout.rows[std::size_t(y)];
  return tap.weight == 0
             ? columnOf(tap.source)
             : MixedChannels(columnOf(tap.source), columnOf(tap.source + 1), tap.weight);
}

TEST(PaintPicture, EveryScreenPixelIsWhatItsTapsMakeOfTheGamePixelsWholeOrInAnyRectangle) {
  const Frame frame;
  for (ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Integer}) {
    // At 300x200 the picture is 266 columns wide, fewer than the game's 320, so scaling down is
    // covered as well.
    for (auto [width, height] :
         {std::pair{960, 720}, std::pair{1440, 1080}, std::pair{1280, 960}, std::pair{1920, 1080},
          std::pair{2000, 1500}, std::pair{700, 500}, std::pair{300, 200}}) {
      const PictureLayout layout = LayOutPicture(mode, width, height);
      const PictureRect& p = layout.picture;
      std::vector<uint32_t> lines;
      Screen whole(width, height);
      PaintPicture(layout, frame.pixels, frame.colours, whole.pixels.data(), whole.pitch, lines);
      // Rectangles of the window that cut game pixels anywhere: at their edges, in their rows.
      const std::vector<PictureRect> cuts = {
          {p.x + 1, p.y + 1, 7, 5},
          {p.x + p.width / 3 + 2, p.y + p.height / 4 + 1, p.width / 2 - 1, p.height / 3},
          {p.x + p.width - 13, p.y + p.height - 3, 13, 3}};
      Screen cut(width, height);
      PaintPictureRects(layout, frame.pixels, frame.colours, cut.pixels.data(), cut.pitch, lines,
                        cuts);
      int wrong = 0;
      int wrongInCuts = 0;
      for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
          const uint32_t want = ByTheTaps(layout, frame, x, y);
          wrong += whole.At(p.x + x, p.y + y) != want;
          for (const PictureRect& r : cuts) {
            if (p.x + x >= r.x && p.x + x < r.x + r.width && p.y + y >= r.y &&
                p.y + y < r.y + r.height) {
              wrongInCuts += cut.At(p.x + x, p.y + y) != want;
            }
          }
        }
      }
      EXPECT_EQ(wrong, 0) << ScalingModeName(mode) << " at " << width << "x" << height;
      EXPECT_EQ(wrongInCuts, 0) << ScalingModeName(mode) << " at " << width << "x" << height;
    }
  }
}

TEST(PaintPicture, ABlendedRowMixesTheTwoRowsItLiesBetween) {
  Frame frame;
  // Row 0 all colour 10, row 1 all colour 20.
  std::fill(frame.pixels.begin(), frame.pixels.begin() + 320, uint8_t(10));
  std::fill(frame.pixels.begin() + 320, frame.pixels.begin() + 640, uint8_t(20));
  const PictureLayout layout = LayOutPicture(ScalingMode::Sharp, 960, 720);
  Screen screen(960, 720);
  std::vector<uint32_t> lines;
  PaintPicture(layout, frame.pixels, frame.colours, screen.pixels.data(), screen.pitch, lines);
  int blends = 0;
  // The first two game rows end at 3.6 and 7.2, so eight lines take in both. Each is a single
  // colour across, and mixing a colour with itself leaves it unchanged, so the column taps have no
  // effect and column 480 stands for the line.
  for (int y = 0; y < 8; ++y) {
    const ScaleTap tap = layout.rows[std::size_t(y)];
    if (tap.source != 0 || tap.weight == 0) continue;
    ++blends;
    const uint32_t a = frame.colours[10];
    const uint32_t b = frame.colours[20];
    for (int shift : {0, 8, 16, 24}) {
      const uint32_t ca = (a >> shift) & 0xFF;
      const uint32_t cb = (b >> shift) & 0xFF;
      const uint32_t want = (ca * (256 - tap.weight) + cb * tap.weight) >> 8;
      EXPECT_EQ((screen.At(480, y) >> shift) & 0xFF, want) << "row " << y << " channel " << shift;
    }
  }
  EXPECT_EQ(blends, 1) << "one blended screen row between game rows 0 and 1";
}

TEST(PaintPicture, AShortFrameOrAnEmptyLayoutPaintsNothing) {
  const Frame frame;
  Screen screen(960, 720);
  std::vector<uint32_t> lines;
  const PictureLayout layout = LayOutPicture(ScalingMode::Sharp, 960, 720);
  // One byte short of 320 * 200: the frame is refused whole, not painted as far as it goes.
  PaintPicture(layout, std::span<const uint8_t>(frame.pixels.data(), 63999), frame.colours,
               screen.pixels.data(), screen.pitch, lines);
  PaintPicture(LayOutPicture(ScalingMode::Sharp, 0, 0), frame.pixels, frame.colours,
               screen.pixels.data(), screen.pitch, lines);
  for (uint32_t pixel : screen.pixels) ASSERT_EQ(pixel, 0x12345678u);
}

// Whether screen pixel `i` of an axis shows game pixel `source`, alone or blended.
bool Shows(const std::vector<ScaleTap>& taps, std::size_t i, int source) {
  const ScaleTap tap = taps[i];
  // The weight test matters: a tap of source 5 and weight 0 shows 5 alone, while any other weight
  // shows 5 and 6.
  return tap.source == source || (tap.weight != 0 && tap.source + 1 == source);
}

TEST(ScreenRectOf, CoversExactlyTheScreenPixelsThatShowTheGameRectangle) {
  const PictureRect gameRects[] = {{0, 0, 1, 1},      {100, 100, 1, 1}, {319, 199, 1, 1},
                                   {17, 3, 18, 19},   {0, 0, 320, 200}, {160, 0, 1, 200},
                                   {250, 150, 70, 50}};
  for (ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Integer}) {
    for (auto [width, height] : {std::pair{960, 720}, std::pair{1440, 1080}, std::pair{700, 500}}) {
      const PictureLayout layout = LayOutPicture(mode, width, height);
      for (const PictureRect& game : gameRects) {
        const PictureRect screen = ScreenRectOf(layout, game);
        auto showsAny = [&](const std::vector<ScaleTap>& taps, std::size_t i, int first, int n) {
          for (int source = first; source < first + n; ++source) {
            if (Shows(taps, i, source)) return true;
          }
          return false;
        };
        const PictureRect& p = layout.picture;
        for (int x = 0; x < p.width; ++x) {
          const bool inside = p.x + x >= screen.x && p.x + x < screen.x + screen.width;
          // Compared in both directions: a blended pixel at either edge must be inside, and a
          // pixel that shows nothing of the rectangle must be outside.
          EXPECT_EQ(showsAny(layout.columns, std::size_t(x), game.x, game.width), inside)
              << ScalingModeName(mode) << " " << width << " column " << x;
        }
        for (int y = 0; y < p.height; ++y) {
          const bool inside = p.y + y >= screen.y && p.y + y < screen.y + screen.height;
          EXPECT_EQ(showsAny(layout.rows, std::size_t(y), game.y, game.height), inside)
              << ScalingModeName(mode) << " " << width << " row " << y;
        }
      }
      EXPECT_EQ(ScreenRectOf(layout, PictureRect{5, 5, 0, 3}), PictureRect{});
    }
  }
}

TEST(PaintPictureRects, PaintingTheChangedRectanglesGivesTheWholePaintAndTouchesNothingElse) {
  const Frame before;
  Frame after = before;
  // Two sprite-sized boxes, a thread's one-pixel column and a pixel in the corner change.
  for (int y = 40; y < 58; ++y) {
    for (int x = 30; x < 48; ++x) after.pixels[std::size_t(y * 320 + x)] ^= 0x55;
    // The XOR can lead to an index above 250, such as 200 ^ 0x33 = 251, which the 256 colours
    // still hold.
    for (int x = 200; x < 218; ++x) after.pixels[std::size_t((y + 90) * 320 + x)] ^= 0x33;
  }
  for (int y = 0; y < 120; ++y) after.pixels[std::size_t(y * 320 + 111)] ^= 0x0F;
  after.pixels[std::size_t(199 * 320 + 319)] ^= 0x01;
  std::vector<PictureRect> gameRects = {
      {30, 40, 18, 18}, {200, 130, 18, 18}, {111, 0, 1, 120}, {319, 199, 1, 1}};
  for (ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Integer}) {
    for (auto [width, height] : {std::pair{960, 720}, std::pair{1440, 1080}, std::pair{701, 499}}) {
      const PictureLayout layout = LayOutPicture(mode, width, height);
      std::vector<PictureRect> screenRects;
      for (const PictureRect& rect : gameRects) screenRects.push_back(ScreenRectOf(layout, rect));
      // One buffer serves all the paints below, so none may depend on what an earlier one left in
      // it.
      std::vector<uint32_t> lines;
      Screen whole(width, height);
      PaintPicture(layout, after.pixels, after.colours, whole.pixels.data(), whole.pitch, lines);
      Screen partial(width, height);
      PaintPicture(layout, before.pixels, before.colours, partial.pixels.data(), partial.pitch,
                   lines);
      // The old frame is already on this screen, so what the rectangles leave out must be the same
      // in both frames.
      PaintPictureRects(layout, after.pixels, after.colours, partial.pixels.data(), partial.pitch,
                        lines, screenRects);
      EXPECT_TRUE(whole.pixels == partial.pixels) << ScalingModeName(mode) << " " << width;

      // Onto an untouched canvas, only the rectangles are painted.
      Screen canvas(width, height);
      PaintPictureRects(layout, after.pixels, after.colours, canvas.pixels.data(), canvas.pitch,
                        lines, screenRects);
      int strays = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < canvas.pitch; ++x) {
          bool inside = false;
          for (const PictureRect& r : screenRects) {
            inside = inside || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
          }
          const uint32_t pixel =
              canvas.pixels[std::size_t(y) * std::size_t(canvas.pitch) + std::size_t(x)];
          // Counts both faults: a pixel inside still at its starting value, and one outside that
          // was painted.
          strays += inside ? pixel == 0x12345678u : pixel != 0x12345678u;
        }
      }
      EXPECT_EQ(strays, 0) << ScalingModeName(mode) << " " << width;
    }
  }
}

TEST(PaintPictureRects, ARectangleReachingPastThePictureIsClippedToIt) {
  const Frame frame;
  const PictureLayout layout = LayOutPicture(ScalingMode::Integer, 1920, 1080);  // bars around
  Screen screen(1920, 1080);
  std::vector<uint32_t> lines;
  // Starts left of and above the window and ends beyond it, while the picture is 1280x1000 at
  // 320,40. No bars are painted on either screen, so both must keep the starting value around the
  // picture.
  const PictureRect everything{-50, -50, 4000, 4000};
  PaintPictureRects(layout, frame.pixels, frame.colours, screen.pixels.data(), screen.pitch, lines,
                    std::span(&everything, 1));
  Screen whole(1920, 1080);
  PaintPicture(layout, frame.pixels, frame.colours, whole.pixels.data(), whole.pitch, lines);
  EXPECT_TRUE(screen.pixels == whole.pixels);
}

TEST(ScalingModeNames, ReadBackAsTheyAreWritten) {
  for (ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Integer}) {
    ScalingMode read = ScalingMode::Nearest;
    EXPECT_TRUE(ParseScalingMode(ScalingModeName(mode), read));
    EXPECT_EQ(read, mode);
  }
  ScalingMode unchanged = ScalingMode::Integer;
  // Names are matched with their case, and a name that is not known leaves the variable as it was.
  EXPECT_FALSE(ParseScalingMode("Sharp", unchanged));
  EXPECT_EQ(unchanged, ScalingMode::Integer);
}

}  // namespace
