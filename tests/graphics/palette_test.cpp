// The DAC through its ports, the palette captured for fade-ins, and the fades with their waits.

#include "graphics/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/display.h"
#include "platform/core/machine.h"
#include "platform/core/port_bus.h"
#include "platform/core/timeline.h"
#include "tests/support/program_fixture.h"

namespace {

PaletteEntry Read(uint8_t index) {
  PaletteEntry entry;
  GetPaletteEntry(index, entry.red, entry.green, entry.blue);
  return entry;
}

// Runs the body in the graphics mode with every entry set to its index's own colour, so that a
// mix-up of entries or components shows.
void InGraphicsMode(VirtualHost& host, const std::function<void()>& body) {
  // The entries are written after the mode is set, so the body starts from these values whatever
  // the mode change loaded. Entry 100, for example, becomes red 100 % 64 = 36, green 100 / 4 = 25
  // and blue 63 - 36 = 27, the numbers that later tests expect.
  RunAsProgram(host, [&] {
    InitGraphics();
    ResetPalette();
    SetGraphicsMode();
    for (int index = 0; index < 256; ++index) {
      SetPaletteEntry(uint8_t(index), uint8_t(index % 64), uint8_t((index / 4) % 64),
                      uint8_t(63 - index % 64));
    }
    body();
  });
}

TEST(Dac, WritesAndReadsOneEntryThroughTheIndexAndDataPorts) {
  VirtualHost host;
  InGraphicsMode(host, [] {
    // Logging starts here so that the setup's writes of 256 entries stay out of the list.
    StartPortLog();
    SetPaletteEntry(7, 1, 2, 3);
    const PaletteEntry entry = Read(7);
    EXPECT_EQ(entry, (PaletteEntry{1, 2, 3}));
    // Each access is a write flag, a port and a value. A write sends the index to 3C8h, a read
    // sends it to 3C7h, and both then move red, green and blue through 3C9h.
    const std::vector<PortAccess> expected = {
        {true, 0x3C8, 7}, {true, 0x3C9, 1},  {true, 0x3C9, 2},  {true, 0x3C9, 3},
        {true, 0x3C7, 7}, {false, 0x3C9, 1}, {false, 0x3C9, 2}, {false, 0x3C9, 3},
    };
    EXPECT_EQ(PortLog(), expected);
    StopPortLog();
  });
}

TEST(Dac, ReadAndWriteIndexesAreSeparateAndComponentsSixBit) {
  VirtualHost host;
  InGraphicsMode(host, [] {
    SetPaletteEntry(20, 10, 11, 12);
    // A read between the components of a write leaves the write where it was.
    PortOut(0x3C8, 30);
    PortOut(0x3C9, 0xFF);  // the two high bits are not kept
    // This read sets its own index and takes three components while entry 30 has only its red. The
    // next two writes must still land in green and blue of entry 30.
    EXPECT_EQ(Read(20), (PaletteEntry{10, 11, 12}));
    PortOut(0x3C9, 40);
    PortOut(0x3C9, 41);
    EXPECT_EQ(Read(30), (PaletteEntry{63, 40, 41}));
    // The index moves on by itself after three components.
    PortOut(0x3C8, 50);
    // One index serves six writes: 1, 2, 3 fill entry 50 and 4, 5, 6 fill entry 51.
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) PortOut(0x3C9, v);
    EXPECT_EQ(Read(51), (PaletteEntry{4, 5, 6}));
  });
}

TEST(TargetPalette, IsWhatTheDacHeldWhenSaved) {
  VirtualHost host;
  InGraphicsMode(host, [] {
    SaveTargetPalette();
    // Changing the DAC after the save shows that the target is a copy: entry 100 must still read
    // 36, 25, 27.
    SetPaletteEntry(100, 0, 0, 0);
    EXPECT_EQ(TargetPalette()[100], (PaletteEntry{100 % 64, 25, 63 - 100 % 64}));
    EXPECT_EQ(TargetPalette()[255], (PaletteEntry{255 % 64, 63, 63 - 255 % 64}));
  });
}

TEST(Fades, FadeOutLowersEveryComponentByOnePerStepNotBelowZero) {
  VirtualHost host;
  InGraphicsMode(host, [] {
    SetPaletteEntry(9, 5, 20, 63);
    // The arguments are the steps, then the retraces and the milliseconds to wait per step. Ten
    // steps take 20 to 10 and 63 to 53, while 5 stops at 0.
    FadeOut(10, 0, 0);
    EXPECT_EQ(Read(9), (PaletteEntry{0, 10, 53}));
    // A component is at most 63, so 63 steps bring any palette to black.
    FadeOut(63, 0, 0);
    for (int index = 0; index < 256; ++index) ASSERT_EQ(Read(uint8_t(index)), PaletteEntry{});
  });
}

TEST(Fades, FadeInClimbsToTheTargetAndNeverLowers) {
  VirtualHost host;
  InGraphicsMode(host, [] {
    SetPaletteEntry(3, 30, 0, 0);
    SaveTargetPalette();
    FadeOut(63, 0, 0);
    SetPaletteEntry(3, 40, 0, 0);  // above its target of (30, 0, 0)
    // Entries that start at 0 need at most 63 steps to reach their target. Entry 3 starts at 40,
    // above its target of 30, and has to stay there.
    FadeIn(63, 0, 0);
    EXPECT_EQ(Read(3), (PaletteEntry{40, 0, 0}));
    for (int index = 0; index < 256; ++index) {
      if (index != 3) {
        ASSERT_EQ(Read(uint8_t(index)), TargetPalette()[index]) << index;
      }
    }
  });
}

TEST(Fades, FadeChannelTouchesOnlyItsComponent) {
  const struct {
    uint16_t channel;
    PaletteEntry expected;
  } cases[] = {{1, {0, 25, 27}}, {2, {36, 0, 27}}, {3, {36, 25, 0}}};
  for (const auto& c : cases) {
    VirtualHost host;
    InGraphicsMode(host, [&] {
      FadeChannel(c.channel, 63, 0, 0);
      EXPECT_EQ(Read(100), c.expected) << "channel " << c.channel;
    });
  }
}

// The waits belong to the steps: with a count of 0, neither the 5 retraces nor the 100 ms may
// pass.
TEST(Fades, NoStepsMeansNoWaitAndNoPortAccess) {
  VirtualHost host;
  InGraphicsMode(host, [] {
    const int64_t start = MachineNowNs();
    StartPortLog();
    FadeOut(0, 5, 100);
    FadeIn(0, 5, 100);
    FadeChannel(2, 0, 5, 100);
    EXPECT_TRUE(PortLog().empty());
    StopPortLog();
    EXPECT_EQ(MachineNowNs(), start);
  });
}

TEST(Fades, EachStepWaitsFirstThenChangesOnce) {
  VirtualHost host;
  InGraphicsMode(host, [] {
    // Starting on a retrace makes the expected end exact: one step of two retraces finishes at the
    // start of retrace start + 2.
    WaitRetrace();
    const uint64_t start = RetraceIndexAt(MachineNowNs());
    SetPaletteEntry(1, 5, 5, 5);
    FadeOut(1, 2, 0);
    EXPECT_EQ(MachineNowNs(), RetraceStartNs(start + 2));
    EXPECT_EQ(Read(1), (PaletteEntry{4, 4, 4}));

    const int64_t before = MachineNowNs();
    FadeOut(2, 0, 100);
    // Two steps of 100 ms each make 200 ms, and the components go from 4 to 2.
    EXPECT_EQ(MachineNowNs(), before + 200'000'000);
    EXPECT_EQ(Read(1), (PaletteEntry{2, 2, 2}));
  });
}

TEST(Fades, TheFrameShownAtEachRetraceCarriesThePaletteOfThatMoment) {
  VirtualHost host;
  std::vector<uint8_t> greenOfEntry5;
  host.onPresent = [&](const DisplayFrame& frame) {
    // The frame's palette holds three bytes per entry, so the green of entry 5 is byte 16.
    greenOfEntry5.push_back(frame.palette[5 * 3 + 1]);
  };
  InGraphicsMode(host, [] {
    SetPaletteEntry(5, 0, 10, 0);
    WaitRetrace();
    // Each step waits for a retrace, which presents the frame, and lowers green afterwards. The
    // three waits therefore show 10, 9 and 8; the final 7 is set after the last frame.
    FadeChannel(2, 3, 1, 0);
  });
  // The retrace of the start, then one frame per step, each showing the step before.
  ASSERT_EQ(greenOfEntry5.size(), 4u);
  EXPECT_EQ(greenOfEntry5, (std::vector<uint8_t>{10, 10, 9, 8}));
}

}  // namespace
