/*
 * Builds sprite records, font records and whole data files as byte vectors. The spec structs are
 * filled first and turned into bytes last, by appending each part straight after the one before.
 * No size is checked against the layout, so a part of the wrong length moves everything behind it,
 * which lets a test make damaged files on purpose or by mistake.
 */
#include "tests/resources/data_file_fixture.h"

#include <span>
#include <utility>

#include "resources/resource_file.h"

namespace {

void AppendWord(Bytes& bytes, uint16_t value) {
  // Low byte first: 0x0140 is stored as 0x40, 0x01.
  bytes.push_back(uint8_t(value & 0xFF));
  bytes.push_back(uint8_t(value >> 8));
}

void Append(Bytes& bytes, std::span<const uint8_t> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

}  // namespace

Bytes SpriteRecord(const SpriteSpec& sprite) {
  Bytes bytes;
  AppendWord(bytes, sprite.width);
  AppendWord(bytes, sprite.height);
  Append(bytes, sprite.pixels);
  Append(bytes, sprite.filler);
  return bytes;
}

SpriteSpec MakeSprite(uint16_t width, uint16_t height,
                      const std::function<uint8_t(int column, int row)>& pixel) {
  SpriteSpec sprite{width, height, {}, {}};
  // The empty braces above set the filler to zeros, overriding the struct's default, so the
  // default is put back here.
  sprite.filler = SpriteSpec{}.filler;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) sprite.pixels.push_back(pixel(column, row));
  }
  return sprite;
}

Bytes FontRecord(const FontSpec& font) {
  Bytes bytes(font.header.begin(), font.header.end());
  bytes.push_back(font.tagLength);
  // Always five bytes: a shorter tag is filled up with zeros and a longer one cut, whatever
  // tagLength says.
  for (std::size_t at = 0; at < 5; ++at)
    bytes.push_back(at < font.tag.size() ? uint8_t(font.tag[at]) : 0);
  for (int code = 32; code <= 124; ++code) {
    for (int column = 0; column < font.width; ++column) {
      for (int row = 0; row < font.height; ++row) bytes.push_back(font.pixel(code, column, row));
    }
  }
  return bytes;
}

FontSpec FontOfSize(const std::string& tag,
                    std::function<uint8_t(int code, int column, int row)> pixel) {
  FontSpec font;
  font.tag = tag;
  // "08x10" gives 8 from the first two characters and 10 from the two after the x; std::stoi
  // throws if no digits stand there.
  font.width = std::stoi(tag.substr(0, 2));
  font.height = std::stoi(tag.substr(3, 2));
  // Without a function the spec's default stays, which fills each glyph with its own code.
  if (pixel) font.pixel = std::move(pixel);
  return font;
}

DataFileSpec DefaultDataFile() {
  DataFileSpec file;
  for (std::size_t at = 0; at < file.front.size(); ++at) file.front[at] = uint8_t(0xA0 + at);
  for (int index = 0; index < 256; ++index) {
    file.palette.push_back(uint8_t(index % 64));
    file.palette.push_back(uint8_t((index * 2) % 64));
    file.palette.push_back(uint8_t((index * 3) % 64));
  }
  for (int slot = 0; slot < 11; ++slot) {
    const uint16_t width = uint16_t(3 + slot);
    const uint16_t height = uint16_t(2 + slot % 4);
    file.sprites.push_back(MakeSprite(width, height, [slot](int column, int row) {
      return uint8_t((slot * 37 + row * 11 + column) % 256);
    }));
  }
  file.firstFont = FontOfSize("05x05", [](int code, int column, int row) {
    return uint8_t((column + row) % 2 == 0 ? code : 0);
  });
  file.secondFont = FontOfSize("08x10", [](int code, int column, int row) {
    return uint8_t((column * row) % 3 == 0 ? code + 100 : 0);
  });
  // Without at / 1000 the pattern would repeat every 256 bytes, and samples read from the wrong
  // offset could look right.
  for (int at = 0; at < 29500; ++at) file.sampleArea.push_back(uint8_t((at * 7 + at / 1000) % 256));
  return file;
}

Bytes DataFileBytes(const DataFileSpec& file) {
  Bytes bytes(file.front.begin(), file.front.end());
  Append(bytes, file.palette);
  for (const SpriteSpec& sprite : file.sprites) Append(bytes, SpriteRecord(sprite));
  Append(bytes, FontRecord(file.firstFont));
  Append(bytes, FontRecord(file.secondFont));
  Append(bytes, file.gap);
  Append(bytes, file.sampleArea);
  return bytes;
}
