/*
 * Collects the palette, sprites, fonts and sounds into one GameArt and flattens it into the bytes
 * of the data file. LoadGameArt reads and checks the art, BuildDataFile appends the parts to a
 * single vector, and WriteFile puts that vector on disk. No offsets are stored in the file, so the
 * order of the appends and the size of each record are the format itself. Wrong art or a wrong
 * sound length ends in an exception before there are bytes to write.
 */
#include "tools/data_builder/data_file.h"

#include <fstream>
#include <stdexcept>

#include "resources/resource_file_layout.h"
#include "tools/data_builder/art_error.h"

namespace DataBuilder {

using namespace ResourceFile;

namespace {

// The closing 1A hex is the DOS end-of-file character, at which a TYPE of the file stops. The
// literal's own zero byte is left out by the "sizeof - 1" used here and in BuildDataFile.
constexpr const char kHeaderText[] = "SPINDROPPER data file: art and sounds\r\n\x1a";
static_assert(sizeof(kHeaderText) - 1 <= kFrontBytes);

// Low byte first: 320 is 0140 hex and goes out as 40 01. Bits above the sixteenth are dropped.
void AppendWord(std::vector<uint8_t>& bytes, int value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// The font record's header block is kept by the game as a length-prefixed text of 35 characters;
// it carries the font's name.
void AppendFontRecord(std::vector<uint8_t>& bytes, const FontArt& font, const std::string& name) {
  std::string header = name;
  // Pads a short name with blanks and cuts a long one, so that the size tag behind it stands at
  // the same distance in each record.
  header.resize(kFontHeaderBlockBytes - 1, ' ');
  bytes.push_back(static_cast<uint8_t>(kFontHeaderBlockBytes - 1));
  bytes.insert(bytes.end(), header.begin(), header.end());
  bytes.push_back(static_cast<uint8_t>(font.sizeTag.size()));
  bytes.insert(bytes.end(), font.sizeTag.begin(), font.sizeTag.end());
  // Inside a glyph the game reads the pixels column by column, each column top to bottom.
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    for (int column = 0; column < font.cellWidth; ++column) {
      for (int row = 0; row < font.cellHeight; ++row) {
        // Pixel() looks up row-major art, so these loops transpose it: in a 5x5 glyph the second
        // byte written is row 1 of column 0, the sixth pixel of the source.
        bytes.push_back(font.Pixel(code, column, row));
      }
    }
  }
}

FontArt ReadFontForSlot(const std::string& path, int slot) {
  FontArt font = ReadFontFile(path);
  // Catches swapped font files, which could each be valid by themselves.
  if (font.slot != slot) {
    throw ArtError(path, 0,
                   "declares font slot " + std::to_string(font.slot) + ", this file is for slot " +
                       std::to_string(slot));
  }
  return font;
}

}  // namespace

GameArt LoadGameArt(const std::string& assetsFolder) {
  GameArt art;
  art.palette = ReadPaletteFile(assetsFolder + "/palette.txt");
  art.sprites = ReadSpriteFolder(assetsFolder + "/sprites");
  art.smallFont = ReadFontForSlot(assetsFolder + "/fonts/small.txt", 1);
  // At 05x05 the glyphs take 93 * 25 = 2325 bytes; another cell size would move the start of the
  // large font's record.
  if (art.smallFont.sizeTag != kFirstFontSizeTag) {
    throw ArtError(art.smallFont.path, 0,
                   "the small font must be 05x05: the game finds the large font at a fixed "
                   "distance behind it");
  }
  art.largeFont = ReadFontForSlot(assetsFolder + "/fonts/large.txt", 2);
  art.samples = SynthesiseSamples();
  return art;
}

std::vector<uint8_t> BuildDataFile(const GameArt& art) {
  std::vector<uint8_t> bytes(kHeaderText, kHeaderText + sizeof(kHeaderText) - 1);
  // Fills the rest of the front area with zeros; the static_assert above ensures that this never
  // cuts the text.
  bytes.resize(kFrontBytes, 0);
  for (const PaletteEntry& entry : art.palette) {
    bytes.push_back(entry.red);
    bytes.push_back(entry.green);
    bytes.push_back(entry.blue);
  }
  for (const SpriteArt& sprite : art.sprites) {
    AppendWord(bytes, sprite.width);
    AppendWord(bytes, sprite.height);
    bytes.insert(bytes.end(), sprite.pixels.begin(), sprite.pixels.end());
    bytes.insert(bytes.end(), kSpriteRecordFillerBytes, 0);
  }
  AppendFontRecord(bytes, art.smallFont, "Spindropper small font");
  AppendFontRecord(bytes, art.largeFont, "Spindropper large font");
  std::size_t soundBytes = 0;
  for (const SampleSound& sample : art.samples) {
    bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());
    soundBytes += sample.bytes.size();
  }
  // A logic_error and not an ArtError, because the samples are computed by SynthesiseSamples and
  // no art file could be named.
  if (soundBytes != kSampleAreaBytes) {
    throw std::logic_error("the sounds fill " + std::to_string(soundBytes) +
                           " bytes, the game reads " + std::to_string(kSampleAreaBytes));
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a full disk may show only here. The test after it also
  // covers a failed open or write.
  stream.close();
  if (!stream) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace DataBuilder
