#pragma once
// Reading the resource file SPINDRP.DAT: a sprite record, and the start-up's whole load of the
// palette, the eleven sprites, the two fonts and the two game sounds. Where the pieces lie is
// resource_file_layout.h's; the title reads its own two sounds as it plays them.

#include <array>
#include <cstdint>
#include <span>

#include "graphics/sprites.h"
#include "platform/core/memory.h"
#include "platform/services/files.h"
#include "resources/resource_file_layout.h"

// Reads the sprite record at the file's position into a new block for the sprite: the width and
// height words, AllocSprite, four bytes back, then the whole record into the start of the block,
// so the position ends at the next record. Returns what AllocSprite returned, the record length;
// 0 when no block could be had, in which case nothing further is read and the position stands
// behind the two words. No step is checked: a failure leaves its error pending.
uint16_t ReadSpriteRecord(FileHandle& file, Sprite& sprite);

// The palette as the file holds it: red, green and blue for entry 0 first.
using PaletteTable = std::array<uint8_t, ResourceFile::kPaletteBytes>;

// Where the load puts what it reads. The two sample buffers are blocks of exactly their sound's
// length (ResourceFile::kGameOverSampleBytes and ResourceFile::kShotSampleBytes).
struct ResourceTargets {
  PaletteTable& palette;
  std::span<Sprite, SpriteSlot::kCount> sprites;
  RealPointer gameOverSample;
  RealPointer shotSample;
};

// What a failed phase of the load does. It ends the program: the start-up prints its read-error
// report. Should it return, the load ends the program with exit code 1 itself, so that nothing is
// ever drawn from a half-read file.
using ReadErrorReport = void (*)();

// Reads SPINDRP.DAT from the current folder in two phases, each running all its file steps and
// then taking the pending error once:
//   1. the palette table;
//   2. the palette into the DAC and captured as the target of the fades, the eleven sprites into
//      blocks of their own, the two fonts into font slots 1 and 2 (accent offsets 2 and 4), the
//      game-over sound and right behind it the shot into their buffers.
// Returns only when everything was read. A failed phase calls reportReadError; a sprite without a
// block is an automatic stop 203; the font loader ends in its own font-error stop.
void LoadResources(const ResourceTargets& targets, ReadErrorReport reportReadError);

// What the load gives a program that keeps the pieces itself (the tools that draw from the data
// file, the benchmarks, the tests): the palette table, the eleven sprites and the two game sounds
// in their buffers; the fonts are in slots 1 and 2.
struct LoadedResources {
  PaletteTable palette{};
  std::array<Sprite, SpriteSlot::kCount> sprites{};
  RealPointer gameOverSample{};
  RealPointer shotSample{};
};

// Empties the font slots, allocates the two sound buffers and runs LoadResources into them; must
// run as the program. (The start-up loads into the game's own assets, after its title buffer.)
LoadedResources LoadResourcesIntoNewBlocks(ReadErrorReport reportReadError);
