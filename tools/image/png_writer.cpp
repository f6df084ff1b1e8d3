#include "tools/image/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

bool WritePng(const std::filesystem::path& path, const PalettedImage& image, int scale,
              std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (image.width <= 0 || image.height <= 0 || scale <= 0 ||
      image.pixels.size() < std::size_t(image.width) * std::size_t(image.height) ||
      image.palette.size() < 768) {
    return fail("picture has no pixels or no palette");
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail("cannot write " + path.string());

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return fail("libpng failed writing " + path.string());
  }
  png_init_io(png, file);
  const int outWidth = image.width * scale;
  const int outHeight = image.height * scale;
  png_set_IHDR(png, info, png_uint_32(outWidth), png_uint_32(outHeight), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);

  std::vector<png_byte> row(std::size_t(outWidth) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t index =
          image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
      for (int copy = 0; copy < scale; ++copy) {
        png_byte* out = &row[(std::size_t(x) * std::size_t(scale) + std::size_t(copy)) * 3];
        for (int channel = 0; channel < 3; ++channel) {
          out[channel] = DacTo8Bit(image.palette[std::size_t(index) * 3 + std::size_t(channel)]);
        }
      }
    }
    for (int copy = 0; copy < scale; ++copy) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 ? true : fail("cannot finish " + path.string());
}
