#pragma once
// The 320x200 picture scaled onto a window of any size, in one pass from palette indices to the
// window's pixels. Three ways of scaling:
//
//   sharp    the picture at 4:3, as large as fits: scaled up by a whole factor with nearest
//            neighbour, then to the final size with linear filtering, so that every game pixel is
//            the same size to within one blended screen pixel at each of its edges
//   nearest  the picture at 4:3, as large as fits, each screen pixel the nearest game pixel (rows
//            alternate between two heights where the factor is not whole)
//   integer  whole factors only: the largest row factor that fits, and the column factor that
//            brings the picture nearest to 4:3 (exactly 4:3 where the column factor is a
//            multiple of 5); black bars around
//
// Nothing here knows SDL: the SDL host paints into its window's surface with it, and so may any
// host that has a buffer of 32-bit pixels.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host/picture/letterbox.h"
#include "platform/host/settings/named_choice.h"

enum class ScalingMode : uint8_t { Sharp, Nearest, Integer };

// The setting's words, the default first.
inline constexpr std::array<NamedChoice<ScalingMode>, 3> kScalingModes{{
    {ScalingMode::Sharp, "sharp"},
    {ScalingMode::Nearest, "nearest"},
    {ScalingMode::Integer, "integer"},
}};

// One of kScalingModes' words; false for any other text.
bool ParseScalingMode(std::string_view text, ScalingMode& mode);
const char* ScalingModeName(ScalingMode mode);

// One screen column or row: the game pixel it shows, blended with the next one by
// `weight` / 256 (0: the game pixel alone).
struct ScaleTap {
  uint16_t source = 0;
  uint16_t weight = 0;
  constexpr bool operator==(const ScaleTap&) const = default;
};

// The screen columns of one game column, left to right from `start`: `solid` of them show it alone,
// then, where `weight` is not 0, one blends it with the next game column by `weight` / 256.
struct ColumnRun {
  uint16_t start = 0;
  uint16_t solid = 0;
  uint16_t weight = 0;
};

// Where the picture lies in the window, and which game column and row each of its screen columns
// and rows shows.
struct PictureLayout {
  int windowWidth = 0;
  int windowHeight = 0;
  PictureRect picture;
  std::vector<ScaleTap> columns;  // picture.width taps over the 320 game columns
  std::vector<ScaleTap> rows;     // picture.height taps over the 200 game rows
  // Where every game column is this many whole screen columns (960 = 3 x 320), 0 elsewhere.
  int columnFactor = 0;
  std::vector<ColumnRun> columnRuns;  // the column taps, a run for each game column
};

inline constexpr int kGameWidth = 320;
inline constexpr int kGameHeight = 200;

// The whole factors of the integer mode in a window of that size: columns, then rows; {0, 0}
// when not even one game pixel a screen pixel fits.
struct WholeFactors {
  int columns = 0;
  int rows = 0;
  constexpr bool operator==(const WholeFactors&) const = default;
};
WholeFactors IntegerFactors(int windowWidth, int windowHeight);

// The taps of one axis: `sourceSize` game pixels onto `destinationSize` screen pixels.
std::vector<ScaleTap> AxisTaps(ScalingMode mode, int sourceSize, int destinationSize);

// The layout in a window of that size. A window too small for the integer mode (under 320x200)
// gets the sharp mode's layout instead; an empty window an empty picture.
PictureLayout LayOutPicture(ScalingMode mode, int windowWidth, int windowHeight);

// Paints the picture into a buffer of 32-bit pixels laid out as the window (`pitchPixels` pixels
// a row, at least layout.windowWidth, and layout.windowHeight rows). `colours` are the 256 palette
// entries in the buffer's own pixel format; blends mix each 8-bit channel alike, so any format of
// four 8-bit channels works. Each game row is converted through the palette once (and, where each
// game column is a whole number of screen columns, widened without looking at the column taps),
// screen rows that show the same game row are copied from it, and a blended row is mixed from two
// converted rows, four pixels at a time; `lines` is scratch room for two converted rows, kept by
// the caller between frames. The bars are left alone (PaintBars). A frame of fewer than 64000
// pixels paints nothing.
void PaintPicture(const PictureLayout& layout, std::span<const uint8_t> pixels,
                  const std::array<uint32_t, 256>& colours, uint32_t* target, int pitchPixels,
                  std::vector<uint32_t>& lines);

// The rectangle of the window (in its pixels) that shows the game pixels of `gameRect`: every
// screen column and row that shows any of them, alone or blended with a neighbour (so a blended
// mode widens it by the blended pixel at each edge). Empty for an empty rectangle.
PictureRect ScreenRectOf(const PictureLayout& layout, const PictureRect& gameRect);

// PaintPicture for the window's rectangles `rects` alone (in its pixels; what lies outside the
// picture is left alone). Only these need painting again when the rest of the window still holds
// the frame before.
void PaintPictureRects(const PictureLayout& layout, std::span<const uint8_t> pixels,
                       const std::array<uint32_t, 256>& colours, uint32_t* target, int pitchPixels,
                       std::vector<uint32_t>& lines, std::span<const PictureRect> rects);

// Fills what the picture does not cover with `black`.
void PaintBars(const PictureLayout& layout, uint32_t black, uint32_t* target, int pitchPixels);
