// spindropper-icons DATAFILE OUTFOLDER: the program's icons, drawn from the game's own art in the
// data file: the spider of the title. OUTFOLDER gets spindropper-N.png for N = 16, 32, 48, 64,
// 128 and 256 (the desktop's sizes), with a clear background, and window-icon.inc, the 64-pixel
// icon as the numbers of a C++ array of 8-bit red, green, blue and alpha, which the desktop program
// gives its window, and spindropper.ico, the six PNG files in one icon file, for the Windows
// program's resources; and spindropper-192.png and spindropper-512.png, the web page's for a
// phone's home screen, indexed with colour 0 clear, a third of the bytes, for a page a phone
// downloads.
//
// Pixel art keeps its sharp pixels only at whole scales, so each size takes the sprite that fills
// it best at a whole scale: the small spider of the play screen (18x18) at 16, 32 and 48 pixels,
// at one, two and three times its size with its outermost leg tips cut; the large spider of the
// second title logo (without its thread) at 64, 128, 192, 256 and 512 pixels, at one, two, three,
// five and ten times.
// The data file is loaded under the virtual host with the start-up's own loader (data_file_run.h),
// so a data file the game could not load gives no icons.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "graphics/sprites.h"
#include "platform/host/picture/colour.h"
#include "platform/host/picture/png_image.h"
#include "tools/data_file_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<int, 6> kSizes = {16, 32, 48, 64, 128, 256};
constexpr std::array<int, 2> kWebSizes = {192, 512};
constexpr int kWindowIconSize = 64;

// A picture of palette indices, 0 clear.
struct Art {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
};

struct IconsState {
  fs::path outputFolder;
  std::string error;
  bool written = false;
};

IconsState state;

Art ArtOf(const Sprite& sprite) {
  Art art;
  art.width = SpriteWidth(sprite);
  art.height = SpriteHeight(sprite);
  const std::span<uint8_t> block = SpriteBlock(sprite);
  const std::size_t count = std::size_t(art.width) * std::size_t(art.height);
  if (block.size() < 4 + count) return Art{};
  art.pixels.assign(block.begin() + 4, block.begin() + 4 + long(count));
  return art;
}

// The part of the art inside the rectangle.
Art Cut(const Art& art, int left, int top, int width, int height) {
  Art cut;
  cut.width = width;
  cut.height = height;
  cut.pixels.assign(std::size_t(width) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int fromX = left + x;
      const int fromY = top + y;
      if (fromX >= 0 && fromX < art.width && fromY >= 0 && fromY < art.height) {
        cut.pixels[std::size_t(y) * std::size_t(width) + x] = art.At(fromX, fromY);
      }
    }
  }
  return cut;
}

// The art without its clear rows and columns around it.
Art Trimmed(const Art& art) {
  int left = art.width, right = -1, top = art.height, bottom = -1;
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < art.width; ++x) {
      if (art.At(x, y) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return Art{};
  return Cut(art, left, top, right - left + 1, bottom - top + 1);
}

// The art at a whole scale in the middle of a clear square, as palette indices (0 clear); the
// part that does not fit is cut off evenly on both sides.
std::vector<uint8_t> Icon(const Art& art, int scale, int size) {
  std::vector<uint8_t> indices(std::size_t(size) * std::size_t(size), 0);
  const int left = (size - art.width * scale) / 2;
  const int top = (size - art.height * scale) / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int artX = x - left;
      const int artY = y - top;
      if (artX < 0 || artY < 0 || artX >= art.width * scale || artY >= art.height * scale) continue;
      indices[std::size_t(y) * std::size_t(size) + x] = art.At(artX / scale, artY / scale);
    }
  }
  return indices;
}

// The icon's pixels as red, green, blue and alpha, as the window shows them.
std::vector<uint8_t> Rgba(std::span<const uint8_t> indices, const PaletteTable& palette) {
  std::vector<uint8_t> rgba(indices.size() * 4, 0);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] == 0) continue;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      rgba[i * 4 + channel] = uint8_t(DacColourComponent(palette, indices[i], channel));
    }
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

bool WriteWindowIcon(const std::vector<uint8_t>& rgba) {
  std::ofstream out(state.outputFolder / "window-icon.inc");
  out << "// Written by spindropper-icons from the data file: the " << kWindowIconSize << "x"
      << kWindowIconSize << " icon, red, green, blue and alpha.\n";
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    out << int(rgba[i]) << (i + 1 == rgba.size() ? "\n" : (i % 16 == 15 ? ",\n" : ","));
  }
  return bool(out);
}

void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// An icon file of PNG images, as Windows reads them since Vista: a header, an entry of each
// image's size and place, then the images. A size of 256 is written 0, as one byte holds it.
bool WriteIconFile(const std::vector<std::vector<uint8_t>>& pngs) {
  std::vector<uint8_t> file;
  PutLittleEndian(file, 0, 2);  // reserved
  PutLittleEndian(file, 1, 2);  // an icon, not a cursor
  PutLittleEndian(file, uint32_t(pngs.size()), 2);
  constexpr std::size_t kHeaderBytes = 6;
  constexpr std::size_t kEntryBytes = 16;
  uint32_t offset = uint32_t(kHeaderBytes + kEntryBytes * pngs.size());
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    const int size = kSizes[i];
    file.push_back(uint8_t(size % 256));
    file.push_back(uint8_t(size % 256));
    file.push_back(0);            // no palette
    file.push_back(0);            // reserved
    PutLittleEndian(file, 1, 2);  // colour planes
    PutLittleEndian(file, 32, 2);
    PutLittleEndian(file, uint32_t(pngs[i].size()), 4);
    PutLittleEndian(file, offset, 4);
    offset += uint32_t(pngs[i].size());
  }
  for (const std::vector<uint8_t>& png : pngs) file.insert(file.end(), png.begin(), png.end());
  std::ofstream out(state.outputFolder / "spindropper.ico", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return bool(out);
}

void DrawIcons(const LoadedResources& loaded) {
  const Art small = Trimmed(ArtOf(loaded.sprites[SpriteSlot::kSpider1]));
  // The logo's spider hangs on its thread from the top of the sprite; the icon is the spider.
  Art large = ArtOf(loaded.sprites[SpriteSlot::kSecondLogo]);
  int bodyTop = 0;
  while (bodyTop < large.height) {
    int drawn = 0;
    for (int x = 0; x < large.width; ++x) drawn += large.At(x, bodyTop) != 0;
    if (drawn > 2) break;  // wider than the thread
    ++bodyTop;
  }
  large = Trimmed(Cut(large, 0, bodyTop, large.width, large.height - bodyTop));
  if (small.width == 0 || large.width == 0) {
    state.error = "the spiders of the data file are empty";
    return;
  }

  // The largest whole scale that leaves at most one of the art's pixels cut on each side.
  auto iconOfSize = [&](int size) {
    const Art& art = size < kWindowIconSize ? small : large;
    const int longer = std::max(art.width, art.height);
    return Icon(art, std::max(1, size / std::max(1, longer - 2)), size);
  };
  auto pathOfSize = [&](int size) {
    return state.outputFolder / ("spindropper-" + std::to_string(size) + ".png");
  };
  std::vector<std::vector<uint8_t>> pngs;
  for (const int size : kSizes) {
    const std::vector<uint8_t> rgba = Rgba(iconOfSize(size), loaded.palette);
    const fs::path path = pathOfSize(size);
    if (!WriteRgbaPng(path, RgbaImage{size, size, rgba}, &state.error)) return;
    std::ifstream written(path, std::ios::binary);
    pngs.emplace_back(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
    if (size == kWindowIconSize && !WriteWindowIcon(rgba)) {
      state.error = "cannot write the window's icon";
      return;
    }
  }
  if (!WriteIconFile(pngs)) {
    state.error = "cannot write spindropper.ico";
    return;
  }
  for (const int size : kWebSizes) {
    const std::vector<uint8_t> indices = iconOfSize(size);
    const PalettedImage image{size, size, indices, loaded.palette, true};
    if (!WritePng(pathOfSize(size), image, 1, &state.error)) return;
  }
  state.written = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: spindropper-icons DATAFILE OUTFOLDER\n");
    return 2;
  }
  std::error_code error;
  fs::create_directories(argv[2], error);
  state.outputFolder = fs::absolute(argv[2]);
  const std::string failed = DrawFromDataFile(argv[1], DrawIcons);
  if (!failed.empty() || !state.written) {
    std::fprintf(stderr, "icons: %s\n", (failed.empty() ? state.error : failed).c_str());
    return 1;
  }
  return 0;
}
