#include "resources/resource_file.h"

#include <array>

#include "graphics/palette.h"
#include "platform/services/heap.h"
#include "platform/services/program.h"
#include "text/fonts.h"

static_assert(ResourceFile::kGlyphCount == kGlyphCount, "a font record holds a font slot's glyphs");
static_assert(ResourceFile::kPaletteEntries == std::tuple_size_v<Palette>);

uint16_t ReadSpriteRecord(FileHandle& file, Sprite& sprite) {
  std::array<uint8_t, 2> widthBytes{};
  std::array<uint8_t, 2> heightBytes{};
  FileReadBlock(file, widthBytes, 2);
  FileReadBlock(file, heightBytes, 2);
  const uint16_t width = uint16_t(widthBytes[0] | (widthBytes[1] << 8));
  const uint16_t height = uint16_t(heightBytes[0] | (heightBytes[1] << 8));

  const uint16_t recordBytes = AllocSprite(width, height, sprite);
  if (recordBytes == 0) return 0;
  FileSeek(file, FilePosition(file) - ResourceFile::kSpriteRecordHeaderBytes);
  FileReadBlock(file, SpriteBlock(sprite), recordBytes);
  return recordBytes;
}

namespace {

using namespace ResourceFile;

// Rows by which each font raises its accents and lowers its cedilla.
constexpr uint8_t kSmallFontAccentOffset = 2;
constexpr uint8_t kLargeFontAccentOffset = 4;

void TakePhaseError(ReadErrorReport reportReadError) {
  if (TakeIoError() == 0) return;
  reportReadError();
  ExitProgram(1);
}

}  // namespace

void LoadResources(const ResourceTargets& targets, ReadErrorReport reportReadError) {
  PaletteTable& palette = targets.palette;
  FileHandle file;
  FileBind(file, kName);
  // The file is only ever read, so both phases open it for reading only. The run-time's open asks
  // for writing too: a read-only copy (every installed one, a CD-ROM) was refused with the
  // read-error report, which tells the player the disk is damaged or the file missing.
  FileOpen(file, 1, FileAccess::kReadOnly);
  FileSeek(file, kPalettePosition);
  FileReadBlock(file, palette, kPaletteBytes);
  FileClose(file);
  TakePhaseError(reportReadError);

  for (std::size_t index = 0; index < kPaletteEntries; ++index) {
    SetPaletteEntry(uint8_t(index), palette[3 * index], palette[3 * index + 1],
                    palette[3 * index + 2]);
  }
  SaveTargetPalette();

  FileBind(file, kName);
  FileOpen(file, 1, FileAccess::kReadOnly);
  FileSeek(file, kFirstSpriteRecordPosition);
  for (Sprite& sprite : targets.sprites) {
    // A sprite whose block the heap cannot give, or one too big for a block at all, would leave
    // every later record and both fonts read from the wrong place: the program stops as for any
    // other exhausted heap, with 203.
    if (ReadSpriteRecord(file, sprite) == 0) AutomaticStop(203, "LoadResources");
  }
  // The font loader opens the file on a handle of its own; this handle stays where it is.
  const int32_t fontPosition = FilePosition(file);
  LoadFont(kSmallFont, kName, fontPosition, kSmallFontAccentOffset);
  LoadFont(kLargeFont, kName, fontPosition + kFirstFontRecordBytes, kLargeFontAccentOffset);
  // The game-over sound, and right behind it the shot, at the end of the file.
  FileSeek(file, FileLength(file) - kGameOverSampleFromEnd);
  FileReadBlock(file, MemoryBytes(targets.gameOverSample, kGameOverSampleBytes),
                kGameOverSampleBytes);
  FileReadBlock(file, MemoryBytes(targets.shotSample, kShotSampleBytes), kShotSampleBytes);
  FileClose(file);
  TakePhaseError(reportReadError);
}

LoadedResources LoadResourcesIntoNewBlocks(ReadErrorReport reportReadError) {
  ResetFontSlots();
  LoadedResources loaded;
  loaded.gameOverSample = HeapAlloc(kGameOverSampleBytes);
  loaded.shotSample = HeapAlloc(kShotSampleBytes);
  LoadResources({loaded.palette, loaded.sprites, loaded.gameOverSample, loaded.shotSample},
                reportReadError);
  return loaded;
}
