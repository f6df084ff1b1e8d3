/*
 * Serves blocks first-fit from two address-ordered maps that together cover the whole heap.
 * HeapAlloc moves a range's front from the free map to the block map; HeapFree moves it back and
 * merges it with free neighbours, so no two free ranges ever touch.
 */
#include "platform/services/heap.h"

#include <algorithm>
#include <map>

#include "platform/services/program.h"

namespace {

// Free ranges and allocated blocks, each keyed by physical start address with its size.
struct HeapState {
  std::map<uint32_t, uint32_t> freeRanges{{kHeapStart, kHeapEnd - kHeapStart}};
  std::map<uint32_t, uint32_t> blocks;
};

HeapState heap;

}  // namespace

RealPointer HeapAlloc(uint16_t sizeBytes) {
  if (sizeBytes == 0) return {};
  // The lowest range that fits wins. On a fresh heap, 100 bytes come from 10000h and leave a free
  // range at 10064h.
  for (auto range = heap.freeRanges.begin(); range != heap.freeRanges.end(); ++range) {
    if (range->second < sizeBytes) continue;
    const uint32_t start = range->first;
    const uint32_t left = range->second - sizeBytes;
    heap.freeRanges.erase(range);
    if (left > 0) heap.freeRanges.emplace(start + sizeBytes, left);
    heap.blocks.emplace(start, sizeBytes);
    return PointerAt(start);
  }
  AutomaticStop(203, "HeapAlloc");
}

void HeapFree(RealPointer block, uint16_t sizeBytes) {
  if (block.IsNull() && sizeBytes == 0) return;
  const uint32_t start = PhysicalAddress(block);
  const auto found = heap.blocks.find(start);
  // The lookup is by exact start address, so a pointer into the middle of a block stops here too.
  if (found == heap.blocks.end() || found->second != sizeBytes) AutomaticStop(204, "HeapFree");
  heap.blocks.erase(found);

  uint32_t freeStart = start;
  uint32_t freeSize = sizeBytes;
  // The first free range above the block; the only other merge candidate is the one just before
  // it.
  auto next = heap.freeRanges.lower_bound(start);
  if (next != heap.freeRanges.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == start) {
      freeStart = previous->first;
      freeSize += previous->second;
      heap.freeRanges.erase(previous);
    }
  }
  if (next != heap.freeRanges.end() && next->first == start + sizeBytes) {
    freeSize += next->second;
    heap.freeRanges.erase(next);
  }
  heap.freeRanges.emplace(freeStart, freeSize);
}

int32_t HeapFreeTotal() {
  int32_t total = 0;
  for (const auto& [start, size] : heap.freeRanges) total += int32_t(size);
  return total;
}

int32_t HeapLargestFree() {
  uint32_t largest = 0;
  for (const auto& [start, size] : heap.freeRanges) largest = std::max(largest, size);
  return int32_t(largest);
}

void ResetHeap() { heap = HeapState{}; }
