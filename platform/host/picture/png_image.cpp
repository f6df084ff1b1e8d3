#include "platform/host/picture/png_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

// stb_image_write and stb_image: the PNG encoder and decoder are compiled here, into this library
// alone. They build as they are for the browser too, where no system PNG library is at hand.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_FILE_NAMES_UTF8
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#include "platform/host/picture/colour.h"

namespace {

// A PNG file is its 8-byte signature and then chunks: a 4-byte big-endian length, a 4-byte type,
// the data, and a CRC-32 of the type and data. The header chunk, IHDR, comes first, with 13 bytes
// of data: width and height (4 bytes each), bit depth, colour type, compression, filter and
// interlace (1 byte each).
constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkOverheadBytes = 12;
constexpr std::size_t kHeaderDataBytes = 13;
constexpr std::size_t kColourTypeAt = kSignatureBytes + 8 + 9;
constexpr std::size_t kHeaderEnd = kSignatureBytes + kChunkOverheadBytes + kHeaderDataBytes;
constexpr uint8_t kColourGrey = 0;
constexpr uint8_t kColourPalette = 3;
constexpr uint8_t kSignature[kSignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t ReadBigEndian(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
         uint32_t(bytes[3]);
}

void PutBigEndian(uint8_t* bytes, uint32_t value) {
  bytes[0] = uint8_t(value >> 24);
  bytes[1] = uint8_t(value >> 16);
  bytes[2] = uint8_t(value >> 8);
  bytes[3] = uint8_t(value);
}

// Sets the CRC of the chunk whose data is `dataBytes` long and starts at `chunkAt`.
void SealChunk(std::vector<uint8_t>& png, std::size_t chunkAt, std::size_t dataBytes) {
  const uint32_t crc = stbiw__crc32(&png[chunkAt + 4], int(dataBytes + 4));
  PutBigEndian(&png[chunkAt + 8 + dataBytes], crc);
}

std::vector<uint8_t> Chunk(const char* type, std::span<const uint8_t> data) {
  std::vector<uint8_t> chunk(data.size() + kChunkOverheadBytes);
  PutBigEndian(chunk.data(), uint32_t(data.size()));
  std::memcpy(&chunk[4], type, 4);
  std::copy(data.begin(), data.end(), chunk.begin() + 8);
  SealChunk(chunk, 0, data.size());
  return chunk;
}

bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  return bool(file);
}

// The bytes of a PNG encoded by stb_image_write, freed as stb allocated them.
std::vector<uint8_t> Encode(const uint8_t* pixels, int width, int height, int components) {
  int length = 0;
  unsigned char* encoded =
      stbi_write_png_to_mem(pixels, width * components, width, height, components, &length);
  if (!encoded) return {};
  std::vector<uint8_t> png(encoded, encoded + length);
  STBIW_FREE(encoded);
  return png;
}

// A picture whose pixels are their colours, `components` bytes each (red, green, blue and, with
// four, the opacity), row-major.
bool WriteColourPng(const std::filesystem::path& path, std::span<const uint8_t> pixels, int width,
                    int height, int components, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF ||
      pixels.size() < std::size_t(width) * std::size_t(height) * std::size_t(components)) {
    return fail("picture has no pixels");
  }
  const std::vector<uint8_t> png = Encode(pixels.data(), width, height, components);
  if (png.empty()) return fail("cannot encode " + path.string());
  if (!WriteFile(path, png)) return fail("cannot write " + path.string());
  return true;
}

}  // namespace

// An indexed PNG holds its indices exactly as a grey one of 8 bits holds its levels, with the
// palette chunk before the image data: the indices are encoded as grey, and the header then says
// "palette" and the palette follows it.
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
  const std::size_t outWidth = std::size_t(image.width) * std::size_t(scale);
  const std::size_t outHeight = std::size_t(image.height) * std::size_t(scale);
  if (outWidth > 0x7FFF || outHeight > 0x7FFF) return fail("picture too large for a PNG here");

  std::vector<uint8_t> indices(outWidth * outHeight);
  for (std::size_t y = 0; y < outHeight; ++y) {
    const std::size_t sourceRow = y / std::size_t(scale) * std::size_t(image.width);
    for (std::size_t x = 0; x < outWidth; ++x) {
      indices[y * outWidth + x] = image.pixels[sourceRow + x / std::size_t(scale)];
    }
  }
  std::vector<uint8_t> png = Encode(indices.data(), int(outWidth), int(outHeight), 1);
  if (png.size() <= kHeaderEnd || png[kColourTypeAt] != kColourGrey) {
    return fail("cannot encode " + path.string());
  }
  png[kColourTypeAt] = kColourPalette;
  SealChunk(png, kSignatureBytes, kHeaderDataBytes);
  std::size_t entries = 256;
  if (image.zeroClear) {
    entries = std::size_t(*std::max_element(indices.begin(), indices.end())) + 1;
  }
  std::vector<uint8_t> colours(entries * 3);
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = ExpandDacComponent(image.palette[i]);
  std::vector<uint8_t> palette = Chunk("PLTE", colours);
  // The opacity of the palette's first entries, after the palette: index 0 clear, the rest opaque.
  if (image.zeroClear) {
    const uint8_t clear[] = {0};
    const std::vector<uint8_t> opacity = Chunk("tRNS", clear);
    palette.insert(palette.end(), opacity.begin(), opacity.end());
  }
  png.insert(png.begin() + std::ptrdiff_t(kHeaderEnd), palette.begin(), palette.end());
  if (!WriteFile(path, png)) return fail("cannot write " + path.string());
  return true;
}

bool WriteRgbPng(const std::filesystem::path& path, const RgbImage& image, std::string* error) {
  return WriteColourPng(path, image.pixels, image.width, image.height, 3, error);
}

bool WriteRgbaPng(const std::filesystem::path& path, const RgbaImage& image, std::string* error) {
  return WriteColourPng(path, image.pixels, image.width, image.height, 4, error);
}

ReadPngResult ReadIndexedPng(const std::filesystem::path& path) {
  ReadPngResult result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = "cannot read " + path.string();
    return result;
  }
  std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (png.size() <= kHeaderEnd ||
      !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()) ||
      std::memcmp(&png[kSignatureBytes + 4], "IHDR", 4) != 0 ||
      ReadBigEndian(&png[kSignatureBytes]) != kHeaderDataBytes) {
    result.error = path.string() + " is not a PNG file";
    return result;
  }
  if (png[kColourTypeAt] != kColourPalette || png[kColourTypeAt - 1] != 8) {
    result.error = path.string() + " is not an indexed PNG of 8 bits a pixel";
    return result;
  }
  // The palette is taken out, and the rest read as the grey picture it then is.
  result.palette.assign(768, 0);
  for (std::size_t at = kHeaderEnd; at + kChunkOverheadBytes <= png.size();) {
    const std::size_t dataBytes = ReadBigEndian(&png[at]);
    if (dataBytes > png.size() - at - kChunkOverheadBytes) break;
    if (std::memcmp(&png[at + 4], "PLTE", 4) == 0) {
      for (std::size_t i = 0; i < std::min<std::size_t>(dataBytes, 768); ++i) {
        result.palette[i] = uint8_t(png[at + 8 + i] >> 2);
      }
      png.erase(png.begin() + std::ptrdiff_t(at),
                png.begin() + std::ptrdiff_t(at + dataBytes + kChunkOverheadBytes));
      break;
    }
    at += dataBytes + kChunkOverheadBytes;
  }
  png[kColourTypeAt] = kColourGrey;
  SealChunk(png, kSignatureBytes, kHeaderDataBytes);
  int width = 0;
  int height = 0;
  int components = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &components, 1),
      stbi_image_free);
  if (!pixels) {
    result.error = path.string() + ": " + stbi_failure_reason();
    return result;
  }
  result.width = width;
  result.height = height;
  result.pixels.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height));
  return result;
}
