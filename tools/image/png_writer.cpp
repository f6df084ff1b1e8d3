/*
 * Enlarges a paletted picture into a buffer of 8-bit red, green and blue, then has stb_image_write
 * encode it. The checks come first, because the copying loops index pixels and palette without any
 * of their own. Failures return false and give the reason only if the caller passed a string for
 * it.
 */
#include "tools/image/png_writer.h"

#include <vector>

// stb_image_write: the PNG encoder is compiled here, into this library alone. It builds as it is
// for the browser too, where no system PNG library is at hand.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_FILE_NAMES_UTF8
#include <stb_image_write.h>

#include "platform/host/colour.h"

bool WritePng(const std::filesystem::path& path, const PalettedImage& image, int scale,
              std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // 768 palette bytes cover every 8-bit index: 255 reads bytes 765 to 767.
  if (image.width <= 0 || image.height <= 0 || scale <= 0 ||
      image.pixels.size() < std::size_t(image.width) * std::size_t(image.height) ||
      image.palette.size() < 768) {
    return fail("picture has no pixels or no palette");
  }
  const std::size_t outWidth = std::size_t(image.width) * std::size_t(scale);
  const std::size_t outHeight = std::size_t(image.height) * std::size_t(scale);
  if (outWidth > 0x7FFF || outHeight > 0x7FFF) return fail("picture too large for a PNG here");

  std::vector<uint8_t> rgb(outWidth * outHeight * 3);
  for (std::size_t y = 0; y < outHeight; ++y) {
    // Dividing before multiplying repeats whole rows: at scale 3 and width 320, y = 5 gives row 1,
    // offset 320.
    const std::size_t sourceRow = y / std::size_t(scale) * std::size_t(image.width);
    uint8_t* out = &rgb[y * outWidth * 3];
    for (std::size_t x = 0; x < outWidth; ++x) {
      const uint8_t index = image.pixels[sourceRow + x / std::size_t(scale)];
      for (std::size_t channel = 0; channel < 3; ++channel) {
        *out++ = ExpandDacComponent(image.palette[std::size_t(index) * 3 + channel]);
      }
    }
  }
  if (stbi_write_png(path.c_str(), int(outWidth), int(outHeight), 3, rgb.data(),
                     int(outWidth * 3)) == 0) {
    return fail("cannot write " + path.string());
  }
  return true;
}
