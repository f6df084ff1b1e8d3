#pragma once
// The resource file SPINDRP.DAT: where its pieces lie and how its records are framed. This header
// needs nothing but the standard library: the game's loader reads by it and the data builder
// writes by it, so the two cannot drift apart.
//
// The file has no directory. Its front is read in order from fixed positions and the lengths in
// the records' own headers; the four sounds lie at fixed distances from its end, so bytes added
// between the second font and the sounds change nothing the game reads.
//
//   0                 41 bytes not read
//   41                the palette: 256 entries of red, green, blue, 6 bits each
//   809               eleven sprite records, for sprite slots 0 to 10
//   F                 the first font record, a 5x5 font of 2367 bytes
//   F + 2367          the second font record, of any of the nine cell sizes
//   ...               not read
//   S - 29500         the sample area: the two title sounds, the game-over sound, the shot

#include <cstdint>

// Named in their own namespace, ResourceFile::kPalettePosition and so on.
namespace ResourceFile {

constexpr const char* kName = "SPINDRP.DAT";

// The bytes in front of the palette, which the game does not read.
constexpr int32_t kFrontBytes = 41;

// The palette: 256 entries of red, green and blue, each a 6-bit intensity, 0 to 63.
constexpr int32_t kPalettePosition = kFrontBytes;
constexpr int kPaletteEntries = 256;
constexpr uint16_t kPaletteBytes = kPaletteEntries * 3;
constexpr uint8_t kMaxIntensity = 63;

// A sprite record: width word, height word, width x height pixels row by row, 5 filler bytes.
constexpr int32_t kFirstSpriteRecordPosition = kPalettePosition + kPaletteBytes;
constexpr uint16_t kSpriteRecordHeaderBytes = 4;
constexpr uint16_t kSpriteRecordFillerBytes = 5;

// A font record: a 36-byte header block, a 6-byte size tag (a length byte and five characters,
// "08x10" and so on), then the glyph block: 93 glyphs for the codes 32 to 124, each cell width x
// cell height bytes, column by column and each column from the top. The first record is a 5x5
// font, which fixes where the second one starts.
constexpr int32_t kFontHeaderBlockBytes = 36;
constexpr int32_t kFontSizeTagBytes = 6;
constexpr int32_t kFontRecordHeadBytes = kFontHeaderBlockBytes + kFontSizeTagBytes;
constexpr int kFirstGlyphCode = 32;
constexpr int kLastGlyphCode = 124;
constexpr int kGlyphCount = kLastGlyphCode - kFirstGlyphCode + 1;
constexpr const char* kFirstFontSizeTag = "05x05";
constexpr int32_t kFirstFontRecordBytes = kFontRecordHeadBytes + kGlyphCount * 5 * 5;

// The sample area, the file's last 29500 bytes: raw 8-bit unsigned mono sounds back to back,
// each found at its distance from the end of the file.
constexpr int32_t kSampleAreaBytes = 29500;
constexpr int32_t kIntroSample1FromEnd = 29500;
constexpr uint16_t kIntroSample1Bytes = 10000;
constexpr int32_t kIntroSample2FromEnd = 19500;
constexpr uint16_t kIntroSample2Bytes = 8810;
constexpr int32_t kGameOverSampleFromEnd = 10690;
constexpr uint16_t kGameOverSampleBytes = 7942;
constexpr int32_t kShotSampleFromEnd = 2748;
constexpr uint16_t kShotSampleBytes = 2748;

static_assert(kFirstSpriteRecordPosition == 809);
static_assert(kFirstFontRecordBytes == 2367);
static_assert(kIntroSample1FromEnd == kSampleAreaBytes);
static_assert(kIntroSample2FromEnd == kIntroSample1FromEnd - kIntroSample1Bytes);
static_assert(kGameOverSampleFromEnd == kIntroSample2FromEnd - kIntroSample2Bytes);
static_assert(kShotSampleFromEnd == kGameOverSampleFromEnd - kGameOverSampleBytes);
static_assert(kShotSampleFromEnd == kShotSampleBytes);

}  // namespace ResourceFile

// The sprite table's slots and their roles: SpriteSlot::kSpider1 and so on.
namespace SpriteSlot {

constexpr int kSpider1 = 0;
constexpr int kSpider2 = 1;
constexpr int kCannonRest = 2;  // the cannon at rest, fire frame 1
constexpr int kCannonFire2 = 3;
constexpr int kCannonFire3 = 4;
constexpr int kCannonFire4 = 5;
constexpr int kShot1 = 6;
constexpr int kShot2 = 7;
constexpr int kFirstLogo = 8;
constexpr int kSecondLogo = 9;
constexpr int kPlayBackdrop = 10;  // drawn at (0, 0)
constexpr int kCount = 11;

}  // namespace SpriteSlot
