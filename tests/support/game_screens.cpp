/*
 * Judges what a captured window shows by comparing single game pixels with a frame loaded from a
 * PNG, with a second capture, or with colours read from the data file's palette. FrameOfPng makes
 * the buffer that ShareLike takes. ShowsNameEntry and ShowsTheTablesLastRow ask ShowsTable first,
 * then search a small area for a pixel that is not the band's colour. Coordinates are those of the
 * 320x200 screen, whatever the window's size.
 */
#include "tests/support/game_screens.h"

#include <stb_image.h>

#include <array>
#include <fstream>
#include <string>

#include "platform/host/picture/colour.h"
#include "resources/resource_file_layout.h"
#include "tests/support/text_file.h"

namespace {

// The data file's colour of a palette index, as the window shows it.
std::array<uint8_t, 3> PaletteColour(const std::filesystem::path& dataFile, int index) {
  std::ifstream data(dataFile, std::ios::binary);
  // Three bytes an entry: index 23 starts 69 bytes into the palette.
  data.seekg(ResourceFile::kPalettePosition + 3 * index);
  std::array<uint8_t, 3> colour{};
  for (uint8_t& component : colour) component = ExpandDacComponent(uint8_t(data.get()));
  return colour;
}

}  // namespace

std::vector<uint8_t> FrameOfPng(const std::filesystem::path& png) {
  const std::string file = ReadText(png);
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()),
                                          int(file.size()), &width, &height, &channels, 3);
  if (!pixels) return {};
  std::vector<uint8_t> frame;
  // A picture of another size leaves the frame empty, as an unreadable one does, and ShareLike
  // then gives 0. A full frame is 320 * 200 * 3 = 192000 bytes.
  if (width == 320 && height == 200) frame.assign(pixels, pixels + 320 * 200 * 3);
  stbi_image_free(pixels);
  return frame;
}

double ShareLike(const std::optional<WindowPicture>& picture, const std::vector<uint8_t>& frame,
                 int left, int top, int width, int height, int step) {
  if (!picture || frame.size() != 320 * 200 * 3) return 0;
  int alike = 0;
  int looked = 0;
  for (int y = top; y < top + height; y += step) {
    for (int x = left; x < left + width; x += step) {
      // Three bytes a pixel, row after row: x 10, y 2 is at (2 * 320 + 10) * 3 = 1950. The
      // rectangle must lie within the screen, as the index is not checked.
      const std::size_t at = (std::size_t(y) * 320 + std::size_t(x)) * 3;
      const std::array<uint8_t, 3> colour = {frame[at], frame[at + 1], frame[at + 2]};
      // A black pixel enters neither count, so a rectangle that is all black in the frame ends
      // with looked at 0 and a share of 0.
      if (colour == std::array<uint8_t, 3>{}) continue;
      alike += picture->GamePixel(x, y) == colour;
      ++looked;
    }
  }
  return looked == 0 ? 0 : double(alike) / looked;
}

double ShareSame(const std::optional<WindowPicture>& picture,
                 const std::optional<WindowPicture>& other, int left, int top, int width,
                 int height, int step) {
  if (!picture || !other) return 0;
  int same = 0;
  int looked = 0;
  for (int y = top; y < top + height; y += step) {
    for (int x = left; x < left + width; x += step) {
      // Black counts here, unlike in ShareLike: two black windows are wholly alike and give 1.
      same += picture->GamePixel(x, y) == other->GamePixel(x, y);
      ++looked;
    }
  }
  return looked == 0 ? 0 : double(same) / looked;
}

bool ShowsTable(const std::optional<WindowPicture>& picture,
                const std::filesystem::path& dataFile) {
  if (!picture) return false;
  auto is = [&](int x, int y, int index) {
    return picture->GamePixel(x, y) == PaletteColour(dataFile, index);
  };
  // Rows 24, 100 and 199 sample bands 23, 19 and 16, the first and last at both edges. The match
  // is exact, so a half-faded palette fails.
  return is(0, 100, 0) && is(1, 24, 23) && is(319, 24, 23) && is(1, 100, 19) && is(1, 199, 16) &&
         is(319, 199, 16);
}

bool ShowsNameEntry(const std::optional<WindowPicture>& picture,
                    const std::filesystem::path& dataFile) {
  if (!ShowsTable(picture, dataFile)) return false;
  const std::array<uint8_t, 3> band = PaletteColour(dataFile, 17);
  for (int y = 170; y <= 174; ++y) {
    for (int x = 45; x <= 170; ++x) {
      if (picture->GamePixel(x, y) != band) return true;
    }
  }
  return false;
}

bool ShowsTheTablesLastRow(const std::optional<WindowPicture>& picture,
                           const std::filesystem::path& dataFile) {
  if (!ShowsTable(picture, dataFile)) return false;
  for (int y = 125; y <= 129; ++y) {
    for (int x = 75; x <= 240; ++x) {
      // Column 1 of the same row gives the bare band, so a change of band between two rows is not
      // taken for text.
      if (picture->GamePixel(x, y) != picture->GamePixel(1, y)) return true;
    }
  }
  return false;
}
