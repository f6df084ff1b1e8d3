/*
 * Checks a heap that hands out blocks of exact size and is given that size again when they are
 * freed. Each body runs as a program on its own host, because a wrong request ends the program and
 * shows up as its exit code.
 */
#include "platform/services/heap.h"

#include <gtest/gtest.h>

#include "tests/support/program_fixture.h"

namespace {

TEST(Heap, BlocksHaveExactSizesAndFreedNeighboursJoin) {
  VirtualHost host;
  RunAsProgram(host, [] {
    const int32_t total = HeapFreeTotal();
    EXPECT_EQ(total, int32_t(kHeapEnd - kHeapStart));
    const RealPointer a = HeapAlloc(100);
    const RealPointer b = HeapAlloc(200);
    const RealPointer c = HeapAlloc(300);
    // A distance of exactly 100 means no header and no rounding between blocks.
    EXPECT_EQ(PhysicalAddress(b) - PhysicalAddress(a), 100u);
    EXPECT_EQ(HeapFreeTotal(), total - 600);
    HeapFree(b, 200);
    EXPECT_EQ(HeapLargestFree(), total - 600) << "a hole of 200 is not the largest";
    // Joins the holes of 100 and 200 into one of 300.
    HeapFree(a, 100);
    // First fit: the joined hole of 300 at the start takes a block of 250.
    EXPECT_EQ(HeapAlloc(250), a);
    HeapFree(a, 250);
    HeapFree(c, 300);
    EXPECT_EQ(HeapFreeTotal(), total);
    EXPECT_EQ(HeapLargestFree(), total);
  });
}

TEST(Heap, TheThreeSampleBuffersOfStartUpStayInsideOneDmaPage) {
  VirtualHost host;
  RunAsProgram(host, [] {
    for (uint16_t size : {10100, 7942, 2748}) {
      const uint32_t start = PhysicalAddress(HeapAlloc(size));
      // Compares the 64 KB pages of the first and last byte; the blocks are never freed, so each
      // starts from a different place.
      EXPECT_EQ(start >> 16, (start + size - 1) >> 16) << size;
    }
  });
}

TEST(Heap, StopsWith203WhenNoFreeBlockIsLargeEnough) {
  VirtualHost host;
  const int exitCode = RunAsProgram(host, [] {
    for (;;) HeapAlloc(64000);
  });
  EXPECT_EQ(exitCode, 203);
  EXPECT_EQ(host.ConsoleText(), "Runtime error 203 at HeapAlloc.\r\n");
}

TEST(Heap, StopsWith204ForAWrongSizeOrAForeignBlock) {
  // In turn: a size one byte short, an address outside the heap, and a block freed twice.
  const std::function<void()> badFrees[] = {
      [] { HeapFree(HeapAlloc(100), 99); },
      [] {
        HeapFree(RealPointer{0xB800, 0}, 10);
      },
      [] {
        const RealPointer block = HeapAlloc(10);
        HeapFree(block, 10);
        HeapFree(block, 10);
      },
  };
  for (const auto& badFree : badFrees) {
    VirtualHost host;
    EXPECT_EQ(RunAsProgram(host, badFree), 204);
  }
}

}  // namespace
