#include "resources/resource_file.h"

#include <array>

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
