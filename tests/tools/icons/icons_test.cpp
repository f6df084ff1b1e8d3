// The icons the build drew from its data file: each of the eight sizes square, with a clear
// background, in the data file's own colours with sharp edges, the spider filling it; and the
// window's icon the same pixels as the 64-pixel file.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::set<std::array<uint8_t, 3>> PaletteColours() {
  std::ifstream data(SPINDROPPER_DATA_FILE, std::ios::binary);
  data.seekg(41);
  std::set<std::array<uint8_t, 3>> colours;
  for (int entry = 0; entry < 256; ++entry) {
    std::array<uint8_t, 3> colour{};
    for (uint8_t& component : colour) {
      const int value = data.get() & 63;
      component = uint8_t(value << 2 | value >> 4);
    }
    colours.insert(colour);
  }
  return colours;
}

struct Icon {
  int size = 0;
  std::vector<uint8_t> rgba;
};

Icon Load(int size) {
  const std::string path =
      std::string(SPINDROPPER_ICON_FOLDER) + "/spindropper-" + std::to_string(size) + ".png";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 4);
  Icon icon;
  if (!pixels) return icon;
  EXPECT_EQ(width, size) << path;
  EXPECT_EQ(height, size) << path;
  icon.size = width == size && height == size ? size : 0;
  icon.rgba.assign(pixels, pixels + std::size_t(width) * std::size_t(height) * 4);
  stbi_image_free(pixels);
  return icon;
}

TEST(Icons, EachSizeIsTheSpiderOnAClearBackground) {
  const auto palette = PaletteColours();
  for (const int size : {16, 32, 48, 64, 128, 192, 256, 512}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const Icon icon = Load(size);
    ASSERT_EQ(icon.size, size);
    int left = size, right = -1, top = size, bottom = -1;
    int clear = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const uint8_t* pixel = &icon.rgba[(std::size_t(y) * std::size_t(size) + x) * 4];
        // Sharp pixels: each is clear or opaque, and an opaque one is a colour of the palette.
        ASSERT_TRUE(pixel[3] == 0 || pixel[3] == 255) << x << "," << y;
        if (pixel[3] == 0) {
          ++clear;
          continue;
        }
        EXPECT_EQ(palette.count({pixel[0], pixel[1], pixel[2]}), 1u) << x << "," << y;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    // The background shows through around the spider's legs, and the spider spans at least
    // three quarters of the icon.
    EXPECT_GE(clear * 4, size * size) << clear << " clear pixels";
    ASSERT_GE(right, 0) << "nothing drawn";
    EXPECT_GE(std::max(right - left + 1, bottom - top + 1) * 4, size * 3);
  }
}

TEST(Icons, TheWindowsIconIsTheSixtyFourPixelOne) {
  std::ifstream in(std::string(SPINDROPPER_ICON_FOLDER) + "/window-icon.inc");
  std::string line;
  std::getline(in, line);  // its comment
  std::vector<uint8_t> numbers;
  for (std::string number; std::getline(in, number, ',');)
    numbers.push_back(uint8_t(std::stoi(number)));
  EXPECT_EQ(numbers, Load(64).rgba);
}

// Windows' icon file holds the six PNG files as they are, each entry naming its size (256 as 0)
// and the place of its bytes, as Windows reads an icon of PNG images.
TEST(Icons, TheIconFileHoldsTheSixPictures) {
  std::ifstream in(std::string(SPINDROPPER_ICON_FOLDER) + "/spindropper.ico", std::ios::binary);
  const std::vector<uint8_t> ico{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
  auto word = [&](std::size_t at) { return unsigned(ico.at(at) | ico.at(at + 1) << 8); };
  auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(word(0), 0u);
  EXPECT_EQ(word(2), 1u) << "an icon, not a cursor";
  ASSERT_EQ(word(4), 6u);
  std::size_t entry = 6;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE("size " + std::to_string(size));
    EXPECT_EQ(ico.at(entry), size % 256);
    EXPECT_EQ(ico.at(entry + 1), size % 256);
    EXPECT_EQ(word(entry + 6), 32u);
    const std::size_t bytes = dword(entry + 8), at = dword(entry + 12);
    ASSERT_LE(at + bytes, ico.size());
    std::ifstream png(
        std::string(SPINDROPPER_ICON_FOLDER) + "/spindropper-" + std::to_string(size) + ".png",
        std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(png),
                                    std::istreambuf_iterator<char>()};
    EXPECT_EQ(std::vector<uint8_t>(ico.begin() + long(at), ico.begin() + long(at + bytes)), file);
    entry += 16;
  }
}

}  // namespace
