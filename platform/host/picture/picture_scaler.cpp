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

// One game row through the palette and the column taps.
void ConvertRow(const PictureLayout& layout, const uint8_t* row,
                const std::array<uint32_t, 256>& colours, uint32_t* out) {
  const ScaleTap* taps = layout.columns.data();
  const int width = layout.picture.width;
  for (int x = 0; x < width; ++x) {
    const ScaleTap tap = taps[x];
    const uint32_t colour = colours[row[tap.source]];
    out[x] = tap.weight == 0 ? colour : Blend(colour, colours[row[tap.source + 1]], tap.weight);
  }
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
  return layout;
}

std::vector<RowBand> ChangedBands(const PictureLayout& layout,
                                  std::span<const uint8_t> changedGameRows) {
  // Bands fewer rows apart than this are sent as one: each band is a request to the window system.
  constexpr int kMergeGapRows = 8;
  std::vector<RowBand> bands;
  const int height = int(layout.rows.size());
  for (int y = 0; y < height; ++y) {
    const ScaleTap tap = layout.rows[std::size_t(y)];
    auto changed = [&](std::size_t row) {
      return row < changedGameRows.size() && changedGameRows[row] != 0;
    };
    if (!changed(tap.source) && !(tap.weight != 0 && changed(tap.source + 1u))) continue;
    if (!bands.empty() && y - bands.back().last <= kMergeGapRows) {
      bands.back().last = y + 1;
    } else {
      bands.push_back(RowBand{y, y + 1});
    }
  }
  return bands;
}

void PaintPicture(const PictureLayout& layout, std::span<const uint8_t> pixels,
                  const std::array<uint32_t, 256>& colours, uint32_t* target, int pitchPixels,
                  std::vector<uint32_t>& lines) {
  const RowBand all{0, layout.picture.height};
  PaintPictureRows(layout, pixels, colours, target, pitchPixels, lines, std::span(&all, 1));
}

void PaintPictureRows(const PictureLayout& layout, std::span<const uint8_t> pixels,
                      const std::array<uint32_t, 256>& colours, uint32_t* target, int pitchPixels,
                      std::vector<uint32_t>& lines, std::span<const RowBand> bands) {
  const PictureRect& picture = layout.picture;
  if (pixels.size() < std::size_t(kGameWidth) * kGameHeight || picture.width <= 0 ||
      picture.height <= 0 || layout.columns.size() != std::size_t(picture.width) ||
      layout.rows.size() != std::size_t(picture.height)) {
    return;
  }
  const std::size_t width = std::size_t(picture.width);
  lines.resize(2 * width);
  // Two converted game rows, kept while the screen rows walk down: the one a row shows and the one
  // after it, which a blended row mixes in.
  uint32_t* converted[2] = {lines.data(), lines.data() + width};
  int convertedRow[2] = {-1, -1};
  auto line = [&](int gameRow) -> const uint32_t* {
    for (int slot = 0; slot < 2; ++slot) {
      if (convertedRow[slot] == gameRow) return converted[slot];
    }
    // The slot of the lower row is no longer needed: rows only go down.
    const int slot = convertedRow[0] < convertedRow[1] ? 0 : 1;
    ConvertRow(layout, pixels.data() + std::size_t(gameRow) * kGameWidth, colours, converted[slot]);
    convertedRow[slot] = gameRow;
    return converted[slot];
  };

  for (const RowBand& band : bands) {
    const int first = std::max(band.first, 0);
    const int last = std::min(band.last, picture.height);
    uint32_t* out = target + std::ptrdiff_t(picture.y + first) * pitchPixels + picture.x;
    for (int y = first; y < last; ++y, out += pitchPixels) {
      const ScaleTap tap = layout.rows[std::size_t(y)];
      const uint32_t* upper = line(tap.source);
      if (tap.weight == 0) {
        std::memcpy(out, upper, width * sizeof(uint32_t));
        continue;
      }
      const uint32_t* lower = line(tap.source + 1);
      upper = line(tap.source);  // still converted: the two slots hold exactly these rows
      for (std::size_t x = 0; x < width; ++x) out[x] = Blend(upper[x], lower[x], tap.weight);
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
