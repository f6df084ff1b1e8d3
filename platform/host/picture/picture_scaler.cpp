#include "platform/host/picture/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace {

// Rounds a / b to the nearest whole number, halves upwards (a, b > 0).
constexpr int RoundedQuotient(int a, int b) { return (2 * a + b) / (2 * b); }

// Each 8-bit channel of a and b mixed, (256 - weight) parts of a to weight parts of b. The red and
// blue channels are mixed in one 32-bit product, green and the fourth channel in another: the
// weights add up to 256, so no channel carries into the next.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t oddChannels =
      (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
  const uint32_t evenChannels =
      (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
  return oddChannels | evenChannels;
}

// Eight 16-bit lanes: four pixels, two of their 8-bit channels to a lane.
typedef uint16_t ChannelLanes __attribute__((vector_size(16)));

// Blend for `count` pixels at once, four at a time: the low and the high byte of each 16-bit lane
// are mixed apart, as Blend mixes its two pairs of channels, so the result is the same to the bit.
void BlendRow(const uint32_t* upper, const uint32_t* lower, uint32_t* out, std::size_t count,
              uint32_t weight) {
  const ChannelLanes zero{};
  const ChannelLanes keep = zero + uint16_t(256 - weight);
  const ChannelLanes mix = zero + uint16_t(weight);
  const ChannelLanes lowByte = zero + uint16_t(0x00FF);
  const ChannelLanes highByte = zero + uint16_t(0xFF00);
  std::size_t x = 0;
  for (; x + 4 <= count; x += 4) {
    ChannelLanes a;
    ChannelLanes b;
    std::memcpy(&a, upper + x, sizeof a);
    std::memcpy(&b, lower + x, sizeof b);
    const ChannelLanes low = ((a & lowByte) * keep + (b & lowByte) * mix) >> 8;
    const ChannelLanes high = ((a >> 8) * keep + (b >> 8) * mix) & highByte;
    const ChannelLanes mixed = low | high;
    std::memcpy(out + x, &mixed, sizeof mixed);
  }
  for (; x < count; ++x) out[x] = Blend(upper[x], lower[x], weight);
}

typedef uint32_t FourPixels __attribute__((vector_size(16)));

// Screen columns [left, right) of a row where each game column is `Factor` whole screen columns,
// from the row's colours (one a game column): whole groups of four game columns are loaded at
// once and laid out by shuffles, or, four screen columns and more to a game column, written four
// at a time (the last four of a game column overlapping the ones before); the columns of a game
// column cut by the rectangle's edge one by one.
template <int Factor>
void WidenWhole(const uint32_t* colourRow, int left, int right, uint32_t* out) {
  int x = left;
  // The game column cut by the left edge.
  const int groupStart = (left + Factor - 1) / Factor * Factor;
  for (; x < right && x < groupStart; ++x) out[x - left] = colourRow[x / Factor];
  for (; x + 4 * Factor <= right; x += 4 * Factor) {
    FourPixels four;
    std::memcpy(&four, colourRow + x / Factor, sizeof four);
    uint32_t* at = out + (x - left);
    if constexpr (Factor == 1) {
      std::memcpy(at, &four, sizeof four);
    } else if constexpr (Factor == 2) {
      const FourPixels a = __builtin_shufflevector(four, four, 0, 0, 1, 1);
      const FourPixels b = __builtin_shufflevector(four, four, 2, 2, 3, 3);
      std::memcpy(at, &a, sizeof a);
      std::memcpy(at + 4, &b, sizeof b);
    } else if constexpr (Factor == 3) {
      const FourPixels a = __builtin_shufflevector(four, four, 0, 0, 0, 1);
      const FourPixels b = __builtin_shufflevector(four, four, 1, 1, 2, 2);
      const FourPixels c = __builtin_shufflevector(four, four, 2, 3, 3, 3);
      std::memcpy(at, &a, sizeof a);
      std::memcpy(at + 4, &b, sizeof b);
      std::memcpy(at + 8, &c, sizeof c);
    } else {
      for (int column = 0; column < 4; ++column, at += Factor) {
        const FourPixels same = FourPixels{} + four[column];
        for (int copy = 0; copy + 4 < Factor; copy += 4) std::memcpy(at + copy, &same, sizeof same);
        std::memcpy(at + Factor - 4, &same, sizeof same);
      }
    }
  }
  for (; x < right; ++x) out[x - left] = colourRow[x / Factor];
}

void WidenWholeColumns(int factor, const uint32_t* colourRow, int left, int right, uint32_t* out) {
  switch (factor) {
    case 1: WidenWhole<1>(colourRow, left, right, out); return;
    case 2: WidenWhole<2>(colourRow, left, right, out); return;
    case 3: WidenWhole<3>(colourRow, left, right, out); return;
    case 4: WidenWhole<4>(colourRow, left, right, out); return;
    case 5: WidenWhole<5>(colourRow, left, right, out); return;
    case 6: WidenWhole<6>(colourRow, left, right, out); return;
    default:
      for (int x = left; x < right; ++x) out[x - left] = colourRow[x / factor];
      return;
  }
}

// Game columns [first, last] of a row of colours onto the screen columns that show them, into
// `line` at their own places, by the runs of the columns, or, should the taps not make runs, tap
// by tap over screen columns [left, right). The game column after `last` must be in `colourRow`
// too where the screen columns of `last` blend it in.
void WidenByRuns(const PictureLayout& layout, const uint32_t* colourRow, int first, int last,
                 int left, int right, uint32_t* line) {
  if (!layout.columnRuns.empty()) {
    for (int x = first; x <= last; ++x) {
      const ColumnRun run = layout.columnRuns[std::size_t(x)];
      uint32_t* at = line + run.start;
      const uint32_t colour = colourRow[x];
      if (run.solid >= 4) {
        // Four at a time, the last four overlapping the ones before.
        const FourPixels same = FourPixels{} + colour;
        for (int copy = 0; copy + 4 < run.solid; copy += 4) std::memcpy(at + copy, &same, 16);
        std::memcpy(at + run.solid - 4, &same, sizeof same);
      } else {
        std::fill_n(at, run.solid, colour);
      }
      if (run.weight != 0) at[run.solid] = Blend(colour, colourRow[x + 1], run.weight);
    }
    return;
  }
  for (int x = left; x < right; ++x) {
    const ScaleTap tap = layout.columns[std::size_t(x)];
    const uint32_t colour = colourRow[tap.source];
    line[x] = tap.weight == 0 ? colour : Blend(colour, colourRow[tap.source + 1], tap.weight);
  }
}

// The columns' taps as runs, one a game column; empty where they do not make runs (each game
// column's taps together, its solid ones before the one blended tap it may have).
std::vector<ColumnRun> RunsOfTaps(const std::vector<ScaleTap>& taps) {
  std::vector<ColumnRun> runs(kGameWidth);
  std::size_t x = 0;
  for (int source = 0; source < kGameWidth; ++source) {
    ColumnRun& run = runs[std::size_t(source)];
    run.start = uint16_t(x);
    while (x < taps.size() && taps[x].source == source && taps[x].weight == 0) ++x, ++run.solid;
    if (x < taps.size() && taps[x].source == source) run.weight = taps[x++].weight;
  }
  if (x != taps.size() || taps.size() > 0xFFFF) return {};
  return runs;
}

// The first screen pixel of an axis whose tap shows game pixel `source` or a later one, alone or
// blended (taps only go forwards).
std::size_t FirstShowing(const std::vector<ScaleTap>& taps, int source) {
  return std::size_t(std::partition_point(taps.begin(), taps.end(),
                                          [&](const ScaleTap& tap) {
                                            return tap.source + (tap.weight != 0 ? 1 : 0) < source;
                                          }) -
                     taps.begin());
}

// The first screen pixel of an axis whose tap shows nothing before game pixel `source`.
std::size_t FirstFrom(const std::vector<ScaleTap>& taps, int source) {
  return std::size_t(
      std::partition_point(taps.begin(), taps.end(),
                           [&](const ScaleTap& tap) { return tap.source < source; }) -
      taps.begin());
}

// Whether every game column is `factor` whole screen columns.
bool WholeColumns(const std::vector<ScaleTap>& taps, int factor) {
  if (factor <= 0 || taps.size() != std::size_t(kGameWidth) * std::size_t(factor)) return false;
  for (std::size_t x = 0; x < taps.size(); ++x) {
    if (taps[x].weight != 0 || taps[x].source != x / std::size_t(factor)) return false;
  }
  return true;
}

}  // namespace

bool ParseScalingMode(std::string_view text, ScalingMode& mode) {
  return ParseNamedChoice(kScalingModes, text, mode);
}

const char* ScalingModeName(ScalingMode mode) { return NameOfChoice(kScalingModes, mode); }

WholeFactors IntegerFactors(int windowWidth, int windowHeight) {
  const int mostColumns = windowWidth / kGameWidth;
  const int mostRows = windowHeight / kGameHeight;
  if (mostColumns <= 0 || mostRows <= 0) return WholeFactors{};
  // A game pixel is 1.2 times as tall as wide at 4:3: columns = rows / 1.2, rows = 1.2 x columns,
  // each to the nearest whole number that fits.
  const int columns = std::min(mostColumns, std::max(1, RoundedQuotient(5 * mostRows, 6)));
  const int rows = std::min(mostRows, std::max(1, RoundedQuotient(6 * columns, 5)));
  return WholeFactors{columns, rows};
}

std::vector<ScaleTap> AxisTaps(ScalingMode mode, int sourceSize, int destinationSize) {
  std::vector<ScaleTap> taps(std::size_t(std::max(destinationSize, 0)));
  if (sourceSize <= 0 || destinationSize <= 0) return taps;
  const int64_t s = sourceSize;
  const int64_t d = destinationSize;
  if (mode != ScalingMode::Sharp) {
    // The game pixel under the centre of each screen pixel.
    for (int64_t i = 0; i < d; ++i)
      taps[std::size_t(i)].source = uint16_t((2 * i + 1) * s / (2 * d));
    return taps;
  }
  // Up by the smallest whole factor that reaches the final size, to `prescaled` pixels with
  // nearest neighbour, then linearly down to the final size: the centre of screen pixel i lies at
  // (i + 1/2) * prescaled / d - 1/2 of the prescaled picture. Only where that falls between the
  // last prescaled pixel of one game pixel and the first of the next do two game pixels mix, and
  // as the step down is less than a prescaled pixel, that is at most one screen pixel an edge.
  // (Scaling up by the largest factor that fits and then linearly up would spread each edge over
  // up to two screen pixels, and blur the whole picture in a window under twice the game's size.)
  const int64_t factor = (d + s - 1) / s;
  const int64_t prescaled = s * factor;
  for (int64_t i = 0; i < d; ++i) {
    const int64_t numerator = (2 * i + 1) * prescaled - d;  // over 2d
    ScaleTap& tap = taps[std::size_t(i)];
    if (numerator <= 0) continue;  // the first game pixel
    const int64_t at = numerator / (2 * d);
    const int64_t rest = numerator % (2 * d);
    if (at >= prescaled - 1) {
      tap.source = uint16_t(s - 1);
      continue;
    }
    tap.source = uint16_t(at / factor);
    if ((at + 1) / factor == at / factor) continue;  // both within one game pixel
    const int64_t weight = (rest * 256 + d) / (2 * d);
    if (weight >= 256) {
      tap.source = uint16_t(tap.source + 1);
    } else {
      tap.weight = uint16_t(weight);
    }
  }
  return taps;
}

PictureLayout LayOutPicture(ScalingMode mode, int windowWidth, int windowHeight) {
  PictureLayout layout;
  layout.windowWidth = std::max(windowWidth, 0);
  layout.windowHeight = std::max(windowHeight, 0);
  const WholeFactors factors = IntegerFactors(windowWidth, windowHeight);
  if (mode == ScalingMode::Integer && factors.columns > 0) {
    const int width = kGameWidth * factors.columns;
    const int height = kGameHeight * factors.rows;
    layout.picture = {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
  } else {
    if (mode == ScalingMode::Integer) mode = ScalingMode::Sharp;
    layout.picture = FitPicture(windowWidth, windowHeight);
  }
  layout.columns = AxisTaps(mode, kGameWidth, layout.picture.width);
  layout.rows = AxisTaps(mode, kGameHeight, layout.picture.height);
  const int factor = layout.picture.width / kGameWidth;
  if (WholeColumns(layout.columns, factor)) layout.columnFactor = factor;
  layout.columnRuns = RunsOfTaps(layout.columns);
  return layout;
}

void PaintPicture(const PictureLayout& layout, std::span<const uint8_t> pixels,
                  const std::array<uint32_t, 256>& colours, uint32_t* target, int pitchPixels,
                  std::vector<uint32_t>& lines) {
  PaintPictureRects(layout, pixels, colours, target, pitchPixels, lines,
                    std::span(&layout.picture, 1));
}

PictureRect ScreenRectOf(const PictureLayout& layout, const PictureRect& gameRect) {
  if (gameRect.width <= 0 || gameRect.height <= 0) return PictureRect{};
  const std::size_t left = FirstShowing(layout.columns, gameRect.x);
  const std::size_t right = FirstFrom(layout.columns, gameRect.x + gameRect.width);
  const std::size_t top = FirstShowing(layout.rows, gameRect.y);
  const std::size_t bottom = FirstFrom(layout.rows, gameRect.y + gameRect.height);
  if (left >= right || top >= bottom) return PictureRect{};
  return PictureRect{layout.picture.x + int(left), layout.picture.y + int(top), int(right - left),
                     int(bottom - top)};
}

void PaintPictureRects(const PictureLayout& layout, std::span<const uint8_t> pixels,
                       const std::array<uint32_t, 256>& colours, uint32_t* target, int pitchPixels,
                       std::vector<uint32_t>& lines, std::span<const PictureRect> rects) {
  const PictureRect& picture = layout.picture;
  if (pixels.size() < std::size_t(kGameWidth) * kGameHeight || picture.width <= 0 ||
      picture.height <= 0 || layout.columns.size() != std::size_t(picture.width) ||
      layout.rows.size() != std::size_t(picture.height)) {
    return;
  }
  const std::size_t width = std::size_t(picture.width);
  const int factor = layout.columnFactor;
  // Two converted game rows (their colours, and their screen line where the columns are not whole),
  // and room to blend two.
  lines.resize(2 * width + 3 * kGameWidth);
  uint32_t* blendColours = lines.data() + 2 * width + 2 * kGameWidth;

  for (const PictureRect& rect : rects) {
    // The rectangle within the picture, counted from the picture's corner.
    const int left = std::max(rect.x - picture.x, 0);
    const int right = std::min(rect.x + rect.width - picture.x, picture.width);
    const int top = std::max(rect.y - picture.y, 0);
    const int bottom = std::min(rect.y + rect.height - picture.y, picture.height);
    if (left >= right || top >= bottom) continue;
    const std::size_t count = std::size_t(right - left);
    // The game columns its screen columns show, and the one blended in after the last of them.
    const int first = layout.columns[std::size_t(left)].source;
    const int last = layout.columns[std::size_t(right - 1)].source;
    const int lastConverted = std::min(last + 1, kGameWidth - 1);

    // Two game rows through the palette, kept while the screen rows walk down: the one a row
    // shows and the one after it, which a blended row mixes in. Each is converted once.
    struct Converted {
      int gameRow = -1;
      uint32_t* colours = nullptr;
      uint32_t* line = nullptr;
    };
    Converted slots[2] = {{-1, lines.data() + 2 * width, lines.data()},
                          {-1, lines.data() + 2 * width + kGameWidth, lines.data() + width}};
    auto convert = [&](int gameRow) -> const Converted& {
      for (const Converted& slot : slots) {
        if (slot.gameRow == gameRow) return slot;
      }
      // The slot of the lower row is no longer needed: rows only go down.
      Converted& slot = slots[slots[0].gameRow < slots[1].gameRow ? 0 : 1];
      const uint8_t* row = pixels.data() + std::size_t(gameRow) * kGameWidth;
      for (int x = first; x <= lastConverted; ++x) slot.colours[x] = colours[row[x]];
      if (factor == 0) WidenByRuns(layout, slot.colours, first, last, left, right, slot.line);
      slot.gameRow = gameRow;
      return slot;
    };

    uint32_t* out = target + std::ptrdiff_t(picture.y + top) * pitchPixels + picture.x + left;
    for (int y = top; y < bottom; ++y, out += pitchPixels) {
      const ScaleTap tap = layout.rows[std::size_t(y)];
      if (factor > 0) {
        // Whole screen columns copy their game column, so a row is widened straight into the
        // window, and a blended row mixes the two game rows' colours before it is widened: a
        // third of the work or less. A row that shows the same as the row above is copied.
        if (tap.weight == 0 && y > top && layout.rows[std::size_t(y - 1)] == tap) {
          std::memcpy(out, out - pitchPixels, count * sizeof(uint32_t));
        } else if (tap.weight == 0) {
          WidenWholeColumns(factor, convert(tap.source).colours, left, right, out);
        } else {
          const Converted& lower = convert(tap.source + 1);
          const Converted& upper = convert(tap.source);  // still converted: the slots hold both
          BlendRow(upper.colours + first, lower.colours + first, blendColours + first,
                   std::size_t(last - first + 1), tap.weight);
          WidenWholeColumns(factor, blendColours, left, right, out);
        }
        continue;
      }
      if (tap.weight == 0) {
        std::memcpy(out, convert(tap.source).line + left, count * sizeof(uint32_t));
        continue;
      }
      const Converted& lower = convert(tap.source + 1);
      const Converted& upper = convert(tap.source);
      BlendRow(upper.line + left, lower.line + left, out, count, tap.weight);
    }
  }
}

void PaintBars(const PictureLayout& layout, uint32_t black, uint32_t* target, int pitchPixels) {
  const PictureRect& picture = layout.picture;
  for (int y = 0; y < layout.windowHeight; ++y) {
    uint32_t* row = target + std::ptrdiff_t(y) * pitchPixels;
    if (y < picture.y || y >= picture.y + picture.height || picture.width <= 0) {
      std::fill(row, row + layout.windowWidth, black);
      continue;
    }
    std::fill(row, row + picture.x, black);
    std::fill(row + picture.x + picture.width, row + layout.windowWidth, black);
  }
}
