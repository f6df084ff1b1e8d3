#include "graphics/sprites.h"

#include <algorithm>

#include "platform/services/heap.h"

namespace {

// Block layout: width word, height word, width * height pixels row-major, then 10 bytes that
// nothing reads (the record's 5 filler bytes and 5 never written).
constexpr uint32_t kHeaderBytes = 4;
constexpr uint32_t kBlockExtraBytes = 14;  // header and the 10 bytes behind the pixels
constexpr uint32_t kRecordExtraBytes = 9;  // header and the record's 5 filler bytes
constexpr uint32_t kLargestBlockBytes = 65535;

uint16_t ReadWord(std::span<const uint8_t> bytes, std::size_t at) {
  return uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

void WriteWord(std::span<uint8_t> bytes, std::size_t at, uint16_t value) {
  bytes[at] = uint8_t(value & 0xFF);
  bytes[at + 1] = uint8_t(value >> 8);
}

// What a draw needs of a sprite: its size and its pixels. `pixels` is empty when the sprite has
// no block or when its header claims more pixels than the block holds (a record read short can
// leave such a header), so that no draw ever reads past the block.
struct SpriteView {
  uint16_t width = 0;
  uint16_t height = 0;
  std::span<const uint8_t> pixels;
};

SpriteView ViewOf(const Sprite& sprite) {
  const std::span<const uint8_t> block = SpriteBlock(sprite);
  if (block.size() < kHeaderBytes) return {};
  SpriteView view;
  view.width = ReadWord(block, 0);
  view.height = ReadWord(block, 2);
  const uint32_t pixelBytes = uint32_t(view.width) * view.height;
  if (pixelBytes + kBlockExtraBytes > block.size()) return {};
  view.pixels = block.subspan(kHeaderBytes, pixelBytes);
  return view;
}

// The unscaled draws. The page pointer of the game's loop advances with the source pointer over
// clipped columns as well, so clipping columns to the page up front draws the same pixels.
void PutSpriteClipped(int16_t x, int16_t y, const Sprite& sprite, Page page, bool opaque) {
  const SpriteView view = ViewOf(sprite);
  if (view.pixels.empty()) return;
  const int width = view.width;
  const int height = view.height;
  if (y <= -height) return;  // wholly above the page
  const int firstSourceRow = y < 0 ? -y : 0;
  const int firstColumn = std::max(0, -int(x));
  const int endColumn = std::min(width, kPageWidth - int(x));
  for (int sourceRow = firstSourceRow; sourceRow < height; ++sourceRow) {
    const int pageRow = y + sourceRow;
    if (pageRow > kPageHeight - 1) return;  // everything below lies under the page
    const std::size_t sourceStart = std::size_t(sourceRow) * std::size_t(width);
    const std::size_t pageStart = std::size_t(pageRow) * kPageWidth;
    for (int column = firstColumn; column < endColumn; ++column) {
      const uint8_t value = view.pixels[sourceStart + std::size_t(column)];
      if (opaque || value != 0) page[pageStart + std::size_t(x + column)] = value;
    }
  }
}

// The scaled draws, in the game's 8.8 fixed point with every value an unsigned 16-bit number: a
// step of 256 is one source pixel. The row accumulator takes its step before the row is drawn, so
// target row i shows source row ((i + 1) * ystep) >> 8 and the sprite's top row is skipped when the
// steps come out exact. Column j shows source column (j * xstep) >> 8.
//
// Only the rows and columns that land on the page are visited. Starting a clipped row or column
// at its accumulator value (the step times its index, wrapping at 16 bits as the running sum
// does) draws exactly what the game's loop draws there, without walking a target that may be far
// larger than the page. The 16-bit accumulators can never name a source row or column past the
// sprite: for a sprite of at most 256 pixels the steps are rounded down, and a larger one cannot
// be reached by an 8-bit high byte.
void PutSpriteStretched(int16_t x, int16_t y, uint16_t targetWidth, uint16_t targetHeight,
                        const Sprite& sprite, Page page, bool transparent) {
  if (targetWidth == 0 || targetHeight < 2) return;
  const SpriteView view = ViewOf(sprite);
  if (view.pixels.empty()) return;
  const uint16_t width = view.width;
  const uint16_t height = view.height;
  if (x >= kPageWidth || y >= kPageHeight) return;

  const uint16_t columnStep = uint16_t(uint16_t(uint16_t(64 * width) / targetWidth) * 4);
  const uint16_t rowStep = uint16_t(uint16_t(uint16_t(64 * (height - 1)) / (targetHeight - 1)) * 4);
  const int rows = targetHeight - 1;

  const int firstRow = std::max(0, -int(y));
  const int endRow = std::min(rows, kPageHeight - int(y));
  const int firstColumn = std::max(0, -int(x));
  const int endColumn = std::min(int(targetWidth), kPageWidth - int(x));
  if (firstColumn >= endColumn) return;
  const uint16_t firstColumnAccumulator = uint16_t(uint32_t(firstColumn) * columnStep);

  uint16_t rowAccumulator = uint16_t(uint32_t(firstRow) * rowStep);
  for (int row = firstRow; row < endRow; ++row) {
    rowAccumulator = uint16_t(rowAccumulator + rowStep);
    const uint16_t sourceRow = uint16_t(rowAccumulator >> 8);
    const std::size_t sourceStart = std::size_t(sourceRow) * width;
    const std::size_t pageStart = std::size_t(y + row) * kPageWidth;
    uint16_t columnAccumulator = firstColumnAccumulator;
    for (int column = firstColumn; column < endColumn; ++column) {
      const uint8_t value = view.pixels[sourceStart + (columnAccumulator >> 8)];
      if (!transparent || value != 0) page[pageStart + std::size_t(x + column)] = value;
      columnAccumulator = uint16_t(columnAccumulator + columnStep);
    }
  }
}

}  // namespace

uint16_t AllocSprite(uint16_t width, uint16_t height, Sprite& sprite) {
  const uint32_t blockBytes = uint32_t(width) * height + kBlockExtraBytes;
  // The record length and the block size are 16-bit numbers: a larger sprite would get a block
  // too small for its own record, so it is refused like one the heap cannot hold.
  if (blockBytes > kLargestBlockBytes) return 0;
  if (HeapLargestFree() < int32_t(blockBytes)) return 0;
  sprite.block = HeapAlloc(uint16_t(blockBytes));
  sprite.blockBytes = uint16_t(blockBytes);
  const std::span<uint8_t> block = SpriteBlock(sprite);
  WriteWord(block, 0, width);
  WriteWord(block, 2, height);
  return uint16_t(blockBytes - kBlockExtraBytes + kRecordExtraBytes);
}

void FreeSprite(Sprite& sprite) {
  if (sprite.block.IsNull()) return;
  const std::span<const uint8_t> header = MemoryBytes(sprite.block, kHeaderBytes);
  const uint32_t blockBytes =
      uint32_t(ReadWord(header, 0)) * ReadWord(header, 2) + kBlockExtraBytes;
  // A header that no longer matches its block is released with the wrong size, which the heap
  // answers with its stop 204: it cannot happen to a block filled from one record.
  HeapFree(sprite.block, uint16_t(blockBytes));
}

uint16_t SpriteWidth(const Sprite& sprite) {
  const std::span<const uint8_t> block = SpriteBlock(sprite);
  return block.size() < kHeaderBytes ? 0 : ReadWord(block, 0);
}

uint16_t SpriteHeight(const Sprite& sprite) {
  const std::span<const uint8_t> block = SpriteBlock(sprite);
  return block.size() < kHeaderBytes ? 0 : ReadWord(block, 2);
}

std::span<uint8_t> SpriteBlock(const Sprite& sprite) {
  if (sprite.block.IsNull()) return {};
  return MemoryBytes(sprite.block, sprite.blockBytes);
}

void PutSprite(int16_t x, int16_t y, const Sprite& sprite, Page page) {
  PutSpriteClipped(x, y, sprite, page, false);
}

void PutSpriteOpaque(int16_t x, int16_t y, const Sprite& sprite, Page page) {
  PutSpriteClipped(x, y, sprite, page, true);
}

void PutSpriteScaled(int16_t x, int16_t y, uint16_t targetWidth, uint16_t targetHeight,
                     const Sprite& sprite, Page page) {
  PutSpriteStretched(x, y, targetWidth, targetHeight, sprite, page, false);
}

void PutSpriteScaledTransparent(int16_t x, int16_t y, uint16_t targetWidth, uint16_t targetHeight,
                                const Sprite& sprite, Page page) {
  PutSpriteStretched(x, y, targetWidth, targetHeight, sprite, page, true);
}
