#pragma once
// Sprites: heap blocks of width and height words, width x height pixels row-major and 10 bytes
// nothing reads. Pixel value 0 is transparent where a transparent draw is asked for.

#include <cstdint>
#include <span>

#include "graphics/display.h"
#include "platform/core/memory.h"

struct Sprite {
  RealPointer block{};      // null until allocated
  uint16_t blockBytes = 0;  // the size the block was allocated with, w * h + 14
};

// Allocates a block of w*h + 14 bytes, stores w and h in its first two words and returns the
// record length w*h + 9. Returns 0 and leaves the sprite alone when the largest free heap block is
// too small, or when the block would not fit in 65535 bytes.
uint16_t AllocSprite(uint16_t width, uint16_t height, Sprite& sprite);
// Releases the block with the size w*h + 14 taken from its header; the sprite keeps referring to
// it. A sprite without a block: nothing.
void FreeSprite(Sprite& sprite);
// The header's words; 0 for a sprite without a block.
uint16_t SpriteWidth(const Sprite& sprite);
uint16_t SpriteHeight(const Sprite& sprite);
// The whole block, header first: the resource loader reads a record into it. Empty while the
// sprite has no block.
std::span<uint8_t> SpriteBlock(const Sprite& sprite);

// The draws take width and height from the block's header. A sprite without a block, or one whose
// header asks for more pixels than its block holds, draws nothing.

// Clipped on all edges; PutSprite leaves the page alone under pixels of value 0.
void PutSprite(int16_t x, int16_t y, const Sprite& sprite, Page page);
void PutSpriteOpaque(int16_t x, int16_t y, const Sprite& sprite, Page page);
// Stretched or shrunk to targetWidth columns and targetHeight - 1 rows with 8.8 fixed-point steps.
// A target width of 0 or a target height below 2 draws nothing. The game keeps PutSpriteScaled
// inside the page; pixels that would fall outside it are left out all the same.
void PutSpriteScaled(int16_t x, int16_t y, uint16_t targetWidth, uint16_t targetHeight,
                     const Sprite& sprite, Page page);
// As PutSpriteScaled, leaving the page alone under pixels of value 0; cut at every page edge.
void PutSpriteScaledTransparent(int16_t x, int16_t y, uint16_t targetWidth, uint16_t targetHeight,
                                const Sprite& sprite, Page page);
