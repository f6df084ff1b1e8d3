#pragma once
// The PC's one megabyte of real-mode memory. An address is a segment and an offset; the byte it
// names is at segment * 16 + offset, wrapping at one megabyte as on a machine with the A20 line
// off. Display memory of the 320x200 mode is the 64000 bytes at A000:0000.

#include <cstdint>
#include <span>

struct RealPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
  constexpr bool IsNull() const { return segment == 0 && offset == 0; }
  constexpr bool operator==(const RealPointer&) const = default;
};

inline constexpr uint32_t kMemoryBytes = 0x100000;
inline constexpr RealPointer kDisplayMemory{0xA000, 0x0000};
inline constexpr uint32_t kDisplayMemoryBytes = 64000;

constexpr uint32_t PhysicalAddress(RealPointer pointer) {
  return (uint32_t(pointer.segment) * 16 + pointer.offset) % kMemoryBytes;
}

// The normalised pointer of a physical address: offset 0 to 15.
constexpr RealPointer PointerAt(uint32_t physicalAddress) {
  return RealPointer{uint16_t(physicalAddress >> 4), uint16_t(physicalAddress & 15)};
}

// `sizeBytes` bytes of memory from the address on. A range that would run past the end of memory
// is cut at the end.
std::span<uint8_t> MemoryBytes(RealPointer pointer, uint32_t sizeBytes);
std::span<uint8_t> MemoryBytesAt(uint32_t physicalAddress, uint32_t sizeBytes);

// Clears all of memory, as at power-on.
void ResetMemory();
