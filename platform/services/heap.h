#pragma once
// The heap in the emulated conventional memory. Blocks have exactly the size asked for and are
// released with that same size; every block has a real-mode address, so that a sample buffer can
// be handed to the DMA controller.
//
// The heap starts at physical address 10000h, on a 64 KiB boundary, so that the game's three
// sample buffers, allocated first at start-up (20790 bytes in all), cannot cross a DMA page.

#include <cstdint>

#include "platform/core/memory.h"

inline constexpr uint32_t kHeapStart = 0x10000;
inline constexpr uint32_t kHeapEnd = 0xA0000;  // display memory begins here

// A block of `sizeBytes`, contents undefined. When no free block is that large: AutomaticStop 203.
// A request for 0 bytes gives the null pointer.
RealPointer HeapAlloc(uint16_t sizeBytes);

// Releases a block with the size it was asked with. Anything else, a block that is not from
// HeapAlloc or a wrong size: AutomaticStop 204. The null pointer with size 0 does nothing.
void HeapFree(RealPointer block, uint16_t sizeBytes);

int32_t HeapFreeTotal();
int32_t HeapLargestFree();

void ResetHeap();
