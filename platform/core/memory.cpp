#include "platform/core/memory.h"

#include <algorithm>
#include <array>

namespace {

std::array<uint8_t, kMemoryBytes> memory{};
// Memory starts zeroed, as a static array; the first reset need not touch it, so the pages that
// a program never uses never become resident.
bool memoryUsed = false;

}  // namespace

std::span<uint8_t> MemoryBytesAt(uint32_t physicalAddress, uint32_t sizeBytes) {
  physicalAddress %= kMemoryBytes;
  const uint32_t available = kMemoryBytes - physicalAddress;
  return {memory.data() + physicalAddress, std::min(sizeBytes, available)};
}

std::span<uint8_t> MemoryBytes(RealPointer pointer, uint32_t sizeBytes) {
  return MemoryBytesAt(PhysicalAddress(pointer), sizeBytes);
}

void ResetMemory() {
  if (memoryUsed) memory.fill(0);
  memoryUsed = true;
}
