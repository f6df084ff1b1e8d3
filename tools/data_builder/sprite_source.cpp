#include "tools/data_builder/sprite_source.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "game/title_zoom.h"
#include "tools/data_builder/art_error.h"
#include "tools/data_builder/pixel_legend.h"
#include "tools/data_builder/source_lines.h"

namespace DataBuilder {

namespace {

// A record is width * height + 9 bytes and its block in memory 5 bytes more, both 16-bit sizes.
constexpr int kMaxSpritePixels = 65535 - 14;

// The scaled draws of the title step through a sprite in 8.8 fixed point.
constexpr int kMaxScaledSize = 256;

// What the game's screens need of the picture in each slot: its size limits and whether it may use
// the transparent colour. Checked when a sprite file is read.
struct SpriteSlotRule {
  const char* role = "";
  int minimumWidth = 1;
  int maximumWidth = 1;
  int minimumHeight = 1;
  int maximumHeight = 1;
  bool transparentAllowed = true;
};

// Spiders hang 18 pixels apart; the cannon stands on row 175 above the panel at row 193 and must
// stop at columns 7 and 295; a shot leaves at row 157 and should not reach into the cannon.
// The first logo zooms at column 35 without clipping, and must be wide enough for its zoom to
// outlast the first title sound, which plays from the buffer the second one is read into; the
// backdrop is drawn over the old picture after a declined quit, where a transparent pixel would
// let the old picture show through.
const std::array<SpriteSlotRule, SpriteSlot::kCount> kSlotRules = {{
    {"spider, first frame", 1, 18, 1, 24, true},
    {"spider, second frame", 1, 18, 1, 24, true},
    {"cannon at rest", 1, 18, 1, 18, true},
    {"cannon, fire frame 2", 1, 18, 1, 18, true},
    {"cannon, fire frame 3", 1, 18, 1, 18, true},
    {"cannon, fire frame 4", 1, 18, 1, 18, true},
    {"shot, frame 1", 8, 8, 1, 18, true},
    {"shot, frame 2", 8, 8, 1, 18, true},
    {"first title logo", 120, kMaxScaledSize, 1, kMaxScaledSize, true},
    {"second title logo", 2, kMaxScaledSize, 1, kMaxScaledSize, true},
    {"play screen backdrop", 320, 320, 1, 193, false},
}};

// Too wide, too narrow or too short is reported on the first row of the picture, too tall on the
// first row past the limit, a forbidden colour on its own row.
void CheckAgainstRule(const SpriteArt& sprite, const SourceFile& file) {
  const SpriteSlotRule& rule = kSlotRules[static_cast<std::size_t>(sprite.slot)];
  const std::string what = std::string("slot ") + std::to_string(sprite.slot) + " (" + rule.role +
                           ") is " + std::to_string(sprite.width) + "x" +
                           std::to_string(sprite.height);
  const int firstRow = sprite.firstRowLine;
  if (sprite.width * sprite.height > kMaxSpritePixels) {
    throw ArtError(file.path, firstRow, what + ": sprite too large for a 16-bit record");
  }
  if (sprite.width > rule.maximumWidth) {
    throw ArtError(
        file.path, firstRow,
        what + ": sprite too large, at most " + std::to_string(rule.maximumWidth) + " pixels wide");
  }
  if (sprite.width < rule.minimumWidth) {
    throw ArtError(file.path, firstRow,
                   what + ": sprite too small, at least " + std::to_string(rule.minimumWidth) +
                       " pixels wide");
  }
  if (sprite.height > rule.maximumHeight) {
    throw ArtError(
        file.path, firstRow + rule.maximumHeight,
        what + ": sprite too large, at most " + std::to_string(rule.maximumHeight) + " rows high");
  }
  if (sprite.height < rule.minimumHeight) {
    throw ArtError(
        file.path, firstRow,
        what + ": sprite too small, at least " + std::to_string(rule.minimumHeight) + " rows high");
  }
  if (sprite.slot == 8) {
    // The zoom draws without clipping from row 15: its last frame must end on row 199.
    const int finalHeight = FinalZoomHeight(sprite.width, sprite.height);
    if (15 + finalHeight - 1 > 200) {
      throw ArtError(file.path, firstRow,
                     what + ": sprite too large, its zoom would end " +
                         std::to_string(finalHeight) + " rows high, below the screen");
    }
  }
  const auto transparent = std::find(sprite.pixels.begin(), sprite.pixels.end(), 0);
  if (!rule.transparentAllowed && transparent != sprite.pixels.end()) {
    const auto at = static_cast<int>(transparent - sprite.pixels.begin());
    throw ArtError(file.path, firstRow + at / sprite.width,
                   what + ": colour 0 is not allowed here, found in column " +
                       std::to_string(at % sprite.width + 1));
  }
}

}  // namespace

int FinalZoomHeight(int width, int height) {
  if (width < 2) return 2;
  return ZoomFrameHeight(uint16_t(width), uint16_t(height), uint32_t(width));
}

SpriteArt ReadSpriteFile(const std::string& path) {
  const SourceFile file = ReadSourceFile(path);
  SpriteArt sprite;
  sprite.path = path;
  sprite.slot = -1;
  PixelLegend legend;
  std::size_t index = 0;
  for (; index < file.lines.size(); ++index) {
    const SourceLine& sourceLine = file.lines[index];
    const std::vector<std::string_view> words = LegendOrKeywordWords(sourceLine.text);
    if (words.empty()) continue;
    if (words[0] == "pixels" && words.size() == 1) break;
    if (words[0] == "slot" && words.size() == 2) {
      sprite.slot =
          ParseNumber(words[1], 0, SpriteSlot::kCount - 1, file, sourceLine.number, "sprite slot");
    } else if (words[0] == "colour") {
      legend.Add(words, file, sourceLine.number);
    } else {
      throw ArtError(
          path, sourceLine.number,
          "expected 'slot N', 'colour C INDEX' or 'pixels', found '" + std::string(words[0]) + "'");
    }
  }
  if (sprite.slot < 0) throw ArtError(path, 0, "no 'slot N' line before the pixels");
  if (index == file.lines.size()) throw ArtError(path, 0, "no 'pixels' line");
  std::size_t lastRow = file.lines.size();
  while (lastRow > index + 1 && file.lines[lastRow - 1].text.empty()) --lastRow;
  for (std::size_t row = index + 1; row < lastRow; ++row) {
    const SourceLine& sourceLine = file.lines[row];
    if (sprite.height == 0) {
      sprite.width = static_cast<int>(sourceLine.text.size());
      sprite.firstRowLine = sourceLine.number;
    } else if (static_cast<int>(sourceLine.text.size()) != sprite.width) {
      throw ArtError(path, sourceLine.number,
                     "row is " + std::to_string(sourceLine.text.size()) +
                         " pixels long, the first row is " + std::to_string(sprite.width));
    }
    const std::vector<uint8_t> pixels =
        legend.TranslateRow(sourceLine.text, file, sourceLine.number);
    sprite.pixels.insert(sprite.pixels.end(), pixels.begin(), pixels.end());
    ++sprite.height;
  }
  if (sprite.height == 0 || sprite.width == 0) throw ArtError(path, 0, "the picture is empty");
  CheckAgainstRule(sprite, file);
  return sprite;
}

std::vector<SpriteArt> ReadSpriteFolder(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") {
      paths.push_back(entry.path().string());
    }
  }
  if (error) throw ArtError(folder, 0, "cannot list the sprite folder: " + error.message());
  std::sort(paths.begin(), paths.end());
  std::vector<SpriteArt> sprites(SpriteSlot::kCount);
  std::array<std::string, SpriteSlot::kCount> pathOfSlot{};
  for (const std::string& path : paths) {
    SpriteArt sprite = ReadSpriteFile(path);
    const auto slot = static_cast<std::size_t>(sprite.slot);
    if (!pathOfSlot[slot].empty()) {
      throw ArtError(path, 0,
                     "slot " + std::to_string(slot) + " is already drawn in " + pathOfSlot[slot]);
    }
    pathOfSlot[slot] = path;
    sprites[slot] = std::move(sprite);
  }
  for (std::size_t slot = 0; slot < pathOfSlot.size(); ++slot) {
    if (pathOfSlot[slot].empty()) {
      throw ArtError(
          folder, 0,
          "no sprite file for slot " + std::to_string(slot) + " (" + kSlotRules[slot].role + ")");
    }
  }
  return sprites;
}

}  // namespace DataBuilder
