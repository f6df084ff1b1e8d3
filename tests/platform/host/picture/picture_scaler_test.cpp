// The three ways of scaling the picture: where it lies, which game pixel each screen pixel shows,
// and the one pass that paints it.

#include "platform/host/picture/picture_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

TEST(IntegerScaling, TakesTheLargestRowFactorAndTheColumnFactorNearestTo4To3) {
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
  EXPECT_EQ(threes, 80);
  EXPECT_EQ(fours, 120);
}

// A frame whose every pixel has its own colour in a palette of distinct channels.
struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::array<uint32_t, 256> colours{};
  Frame() {
    for (int y = 0; y < kGameHeight; ++y) {
      for (int x = 0; x < kGameWidth; ++x)
        pixels[std::size_t(y * 320 + x)] = uint8_t((x * 7 + y * 13) % 251);
    }
    for (uint32_t i = 0; i < 256; ++i)
      colours[i] = 0xFF000000u | (i << 16) | ((255 - i) << 8) | (i * 3 % 256);
  }
};

struct Screen {
  int width;
  int height;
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
  PaintPicture(layout, std::span<const uint8_t>(frame.pixels.data(), 63999), frame.colours,
               screen.pixels.data(), screen.pitch, lines);
  PaintPicture(LayOutPicture(ScalingMode::Sharp, 0, 0), frame.pixels, frame.colours,
               screen.pixels.data(), screen.pitch, lines);
  for (uint32_t pixel : screen.pixels) ASSERT_EQ(pixel, 0x12345678u);
}

TEST(ChangedBands, OnlyTheScreenRowsShowingAChangedGameRowArePaintedAgain) {
  const PictureLayout layout = LayOutPicture(ScalingMode::Sharp, 960, 720);
  std::vector<uint8_t> changed(200, 0);
  EXPECT_TRUE(ChangedBands(layout, changed).empty());
  changed[0] = 1;
  changed[100] = 1;
  changed[103] = 1;  // near enough to row 100 to go in one band
  changed[199] = 1;
  const std::vector<RowBand> bands = ChangedBands(layout, changed);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].first, 0);
  EXPECT_EQ(bands[2].last, 720);
  // Every screen row showing row 100 or 103 (alone or blended) is in the middle band, and no row
  // of the band shows only unchanged rows at its ends.
  for (int y = 0; y < 720; ++y) {
    const ScaleTap tap = layout.rows[std::size_t(y)];
    const bool shows = tap.source == 100 || tap.source == 103 ||
                       (tap.weight != 0 && (tap.source + 1 == 100 || tap.source + 1 == 103));
    const bool inBand = y >= bands[1].first && y < bands[1].last;
    if (shows) {
      EXPECT_TRUE(inBand) << y;
    }
  }
  EXPECT_LT(bands[1].last - bands[1].first, 6 * 4) << "rows 100 to 103 and nothing much more";

  // Painting only the bands gives the same picture as painting everything.
  Frame before;
  Frame after = before;
  for (int row : {0, 100, 103, 199}) {
    for (int x = 0; x < 320; ++x) after.pixels[std::size_t(row * 320 + x)] ^= 0x55;
  }
  Screen whole(960, 720);
  Screen partial(960, 720);
  std::vector<uint32_t> lines;
  PaintPicture(layout, after.pixels, after.colours, whole.pixels.data(), whole.pitch, lines);
  PaintPicture(layout, before.pixels, before.colours, partial.pixels.data(), partial.pitch, lines);
  PaintPictureRows(layout, after.pixels, after.colours, partial.pixels.data(), partial.pitch, lines,
                   bands);
  EXPECT_TRUE(whole.pixels == partial.pixels);
}

TEST(ScalingModeNames, ReadBackAsTheyAreWritten) {
  for (ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Integer}) {
    ScalingMode read = ScalingMode::Nearest;
    EXPECT_TRUE(ParseScalingMode(ScalingModeName(mode), read));
    EXPECT_EQ(read, mode);
  }
  ScalingMode unchanged = ScalingMode::Integer;
  EXPECT_FALSE(ParseScalingMode("Sharp", unchanged));
  EXPECT_EQ(unchanged, ScalingMode::Integer);
}

}  // namespace
