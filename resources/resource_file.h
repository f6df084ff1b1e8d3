#pragma once
// The resource file SPINDRP.DAT: where its pieces lie and how a sprite record is read.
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

#include "graphics/sprites.h"
#include "platform/services/files.h"

// Named in their own namespace, ResourceFile::kPalettePosition and so on.
namespace ResourceFile {

constexpr const char* kName = "SPINDRP.DAT";

constexpr int32_t kPalettePosition = 41;
constexpr uint16_t kPaletteBytes = 768;
constexpr int32_t kFirstSpriteRecordPosition = 809;

// A sprite record: width word, height word, width x height pixels, 5 filler bytes.
constexpr uint16_t kSpriteRecordHeaderBytes = 4;
constexpr uint16_t kSpriteRecordFillerBytes = 5;

// A font record: a 36-byte header, a 6-byte size tag, then the glyph block. The first one is a
// 5x5 font, which fixes where the second one starts.
constexpr int32_t kFontRecordHeadBytes = 42;
constexpr int32_t kFirstFontRecordBytes = 2367;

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

// Reads the sprite record at the file's position into a new block for the sprite: the width and
// height words, AllocSprite, four bytes back, then the whole record into the start of the block,
// so the position ends at the next record. Returns what AllocSprite returned, the record length;
// 0 when no block could be had, in which case nothing further is read and the position stands
// behind the two words. No step is checked: a failure leaves its error pending.
uint16_t ReadSpriteRecord(FileHandle& file, Sprite& sprite);
