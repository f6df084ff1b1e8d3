#pragma once
// What start-up loads and the screens share: the eleven sprites of the resource file and the
// three sample buffers.

#include <array>
#include <cstdint>

#include "graphics/sprites.h"
#include "platform/core/memory.h"
#include "resources/resource_file.h"

// The title buffer holds either title sound, with 100 bytes to spare over the longer one. The
// two game sounds have buffers of exactly their length (ResourceFile::kGameOverSampleBytes and
// ResourceFile::kShotSampleBytes); the sprite slots' roles are SpriteSlot's.
inline constexpr uint16_t kIntroSampleBufferBytes = 10100;

inline constexpr uint16_t kIntroSampleRateHz = 6000;
inline constexpr uint16_t kGameOverSampleRateHz = 8000;
inline constexpr uint16_t kShotSampleRateHz = 11000;

struct GameAssets {
  std::array<Sprite, SpriteSlot::kCount> sprites{};
  RealPointer introSampleBuffer{};
  RealPointer gameOverSample{};
  RealPointer shotSample{};
};

GameAssets& Assets();
const Sprite& SpriteAt(int slot);

void ResetAssets();
