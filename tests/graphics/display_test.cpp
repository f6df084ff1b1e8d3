// The adapter check and mode sets, the retrace wait and the millisecond wait, and the pages, run as
// the program under the virtual host so that the video firmware and the VGA are the machine's.

#include "graphics/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/core/port_bus.h"
#include "platform/core/timeline.h"
#include "platform/devices/vga.h"
#include "platform/services/console.h"
#include "platform/services/heap.h"
#include "platform/services/waits.h"
#include "tests/support/program_fixture.h"

namespace {

// The literal is split after \xAD because a hex escape takes in every hex digit that follows it:
// the "d" and "e" of "deo" would otherwise become part of it. The accented letters are UTF-8
// pairs, the form in which the host's console text is compared.
const std::string kNoVgaMessage =
    " Seu v\xC3\xAD"
    "deo n\xC3\xA3o suporta modo VGA. \r\n ";

struct AdapterCase {
  const char* name;
  bool hostCanOpenDisplay;
  bool firmwareHasService;
  // Values from 0 up are handed over as the code itself, so a case can name an adapter that the
  // host would not report.
  int displayCombinationCode;  // -1: the one the firmware gives for the host
  bool passes;
};

class AdapterCheck : public testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterCheck, PassesFromCode07hAndFailsWithTheMessageOtherwise) {
  const AdapterCase& c = GetParam();
  VirtualHost::Options hostOptions;
  hostOptions.canOpenDisplay = c.hostCanOpenDisplay;
  VirtualHost host(hostOptions);
  ProgramOptions options;
  options.hasDisplayCombinationService = c.firmwareHasService;
  options.displayCombinationCode = c.displayCombinationCode;
  // Set only after SetGraphicsMode comes back. A failed check ends the program inside that call,
  // so the flag stays false, and the exit code alone need not tell the two outcomes apart.
  bool returned = false;
  const int exitCode = RunAsProgram(
      host,
      [&] {
        SetGraphicsMode();
        returned = true;
      },
      options);
  if (c.passes) {
    EXPECT_TRUE(returned);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(host.ConsoleText(), "");
    EXPECT_EQ(host.DisplayOpenings(), c.hostCanOpenDisplay ? 1 : 0);
  } else {
    EXPECT_FALSE(returned);
    EXPECT_EQ(exitCode, 255);
    EXPECT_EQ(host.ConsoleText(), kNoVgaMessage);
    EXPECT_EQ(host.DisplayOpenings(), 0) << "the graphics mode is never entered";
  }
}

// The codes stand on both sides of each limit: 06h fails and 07h passes, 7Fh passes and 80h fails.
// 80h and FFh have the top bit set, so they are negative as signed bytes and fall below 07h. The
// last two cases keep -1, so their refusal comes from the host or the firmware setting and not
// from a chosen code.
INSTANTIATE_TEST_SUITE_P(
    Codes, AdapterCheck,
    testing::Values(AdapterCase{"HostWithWindow08h", true, true, -1, true},
                    AdapterCase{"MonochromeVga07h", true, true, 0x07, true},
                    AdapterCase{"Mcga0Ch", true, true, 0x0C, true},
                    AdapterCase{"Highest7Fh", true, true, 0x7F, true},
                    AdapterCase{"Ega06h", true, true, 0x06, false},
                    AdapterCase{"NoDisplay00h", true, true, 0x00, false},
                    AdapterCase{"Negative80h", true, true, 0x80, false},
                    AdapterCase{"UnknownFFh", true, true, 0xFF, false},
                    AdapterCase{"HostWithoutWindow", false, true, -1, false},
                    AdapterCase{"FirmwareWithoutTheService", true, false, -1, false}),
    [](const testing::TestParamInfo<AdapterCase>& param) { return std::string(param.param.name); });

// Both calls print to the same console with nothing between them, so the expected text is their
// outputs joined: "não" from the first, where C6h turns into the UTF-8 pair C3 A3, and "AB" from
// the second.
TEST(PrintService, WritesTheTextInMemoryUpToTheDollarSign) {
  VirtualHost host;
  RunAsProgram(host, [] {
    const uint8_t text[] = {'n', 0xC6, 'o', '$', 'x'};  // "não$x" in code page 850
    auto place = MemoryBytes(RealPointer{0x0900, 0x0010}, sizeof text);
    std::copy(text, text + sizeof text, place.begin());
    DosPrintString(RealPointer{0x0900, 0x0010});
    // Without a "$" the text ends with its segment: 0900:FFFE and 0900:FFFF, not 1900:0000.
    MemoryBytes(RealPointer{0x0900, 0xFFFE}, 2)[0] = 'A';
    MemoryBytes(RealPointer{0x0900, 0xFFFE}, 2)[1] = 'B';
    // 0900:FFFF is linear address 18FFFh and 1900:0000 is 19000h, the very next byte. A print that
    // walked linear addresses would go on into this "C"; one that keeps to the 16-bit offset stops
    // before it.
    MemoryBytes(RealPointer{0x1900, 0x0000}, 1)[0] = 'C';
    DosPrintString(RealPointer{0x0900, 0xFFFE});
  });
  EXPECT_EQ(host.ConsoleText(), "n\xC3\xA3oAB");
}

TEST(ModeSet, GraphicsModeClearsDisplayMemoryLoadsTheDefaultPaletteAndShowsEachRetrace) {
  VirtualHost host;
  std::vector<DisplayFrame> frames;
  std::vector<std::vector<uint8_t>> pixels;
  // Each frame's pixels are copied into a vector of their own as it is presented, so the checks
  // after the program has ended see what was shown at that moment.
  host.onPresent = [&](const DisplayFrame& frame) {
    frames.push_back(frame);
    pixels.emplace_back(frame.pixels.begin(), frame.pixels.end());
  };
  RunAsProgram(host, [&] {
    auto display = MemoryBytes(kDisplayMemory, kDisplayMemoryBytes);
    // Filled with a nonzero value first, so that the zeros found afterwards can only come from the
    // mode set.
    std::fill(display.begin(), display.end(), uint8_t(9));
    SetGraphicsMode();
    EXPECT_TRUE(host.DisplayIsOpen());
    EXPECT_TRUE(std::all_of(display.begin(), display.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(VgaDac().begin(), VgaDac().end(), DefaultPalette().begin()));
    // Row 10, column 5, written before the first wait, so the first frame presented must already
    // hold it.
    VisiblePage()[320 * 10 + 5] = 44;
    WaitRetrace();
    WaitRetrace();
    SetTextMode();
    EXPECT_FALSE(host.DisplayIsOpen());
    const uint64_t shown = host.FramesPresented();
    // A tenth of a second spans about seven retraces at 70 a second, time enough for a frame to
    // show up if presenting went on.
    WaitMicroseconds(100'000);
    EXPECT_EQ(host.FramesPresented(), shown) << "nothing is shown in the text mode";
  });
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].retraceIndex, frames[0].retraceIndex + 1);
  EXPECT_EQ(pixels[0][320 * 10 + 5], 44);
  // 256 colours of three bytes each: red, green, blue.
  EXPECT_EQ(frames[0].palette.size(), 768u);
}

TEST(ModeSet, TheDefaultPaletteBeginsWithTheSixteenEgaColoursAndIsSixBit) {
  const auto& palette = DefaultPalette();
  const uint8_t blue[] = {0, 0, 42};
  const uint8_t brown[] = {42, 21, 0};
  const uint8_t white[] = {63, 63, 63};
  // Colour n starts at byte 3n, so brown, colour 6, is read from byte 18.
  EXPECT_TRUE(std::equal(blue, blue + 3, palette.begin() + 1 * 3));
  EXPECT_TRUE(std::equal(brown, brown + 3, palette.begin() + 6 * 3));
  EXPECT_TRUE(std::equal(white, white + 3, palette.begin() + 15 * 3));
  EXPECT_TRUE(std::all_of(palette.begin(), palette.end(), [](uint8_t c) { return c <= 63; }));
}

// Where WaitRetrace is called from, and the retrace it must return at the start of.
struct RetraceCase {
  const char* name;
  int64_t calledAtNs;
  uint64_t returnsAtRetrace;
};

class RetraceWait : public testing::TestWithParam<RetraceCase> {};

TEST_P(RetraceWait, ReturnsAtTheStartOfTheNextRetraceWithoutSpinning) {
  const RetraceCase& c = GetParam();
  VirtualHost host;
  RunAsProgram(host, [&] {
    // The clock is moved to the case's moment before the port log starts, so the log counts only
    // the reads that WaitRetrace makes.
    MachineWaitUntil(c.calledAtNs);
    StartPortLog();
    WaitRetrace();
    EXPECT_EQ(MachineNowNs(), RetraceStartNs(c.returnsAtRetrace));
    // Each read either sees an edge or sleeps until the next one: at most three reads.
    EXPECT_LE(PortLog().size(), 3u);
    StopPortLog();
  });
}

// Called during retrace 5, even at its first or last nanosecond, the wait must let that retrace
// end and return at 6. Called one nanosecond before 6, it must still catch 6 and not slip to 7.
INSTANTIATE_TEST_SUITE_P(
    Times, RetraceWait,
    testing::Values(RetraceCase{"BetweenRetraces", RetraceStartNs(5) + 1'000'000, 6},
                    RetraceCase{"AtARetraceStart", RetraceStartNs(5), 6},
                    RetraceCase{"InsideARetrace", RetraceStartNs(5) + 10'000, 6},
                    RetraceCase{"AtTheLastNanosecondOfARetrace",
                                RetraceStartNs(5) + kRetraceLengthNs - 1, 6},
                    RetraceCase{"JustBeforeARetrace", RetraceStartNs(6) - 1, 6}),
    [](const testing::TestParamInfo<RetraceCase>& param) { return std::string(param.param.name); });

TEST(RetraceWait, BackToBackWaitsReturnAtConsecutiveRetraces) {
  VirtualHost host;
  RunAsProgram(host, [] {
    WaitRetrace();
    // The first wait only brings the clock to a retrace start. From there each wait begins exactly
    // on a start and must move on by one, neither returning at once nor skipping a retrace.
    const uint64_t first = RetraceIndexAt(MachineNowNs());
    for (uint64_t n = 1; n <= 70; ++n) {
      WaitRetrace();
      ASSERT_EQ(MachineNowNs(), RetraceStartNs(first + n));
    }
  });
}

TEST(MillisecondWait, AsksTheFirmwareForThousandTimesTheMilliseconds) {
  VirtualHost host;
  RunAsProgram(host, [] {
    const int64_t start = MachineNowNs();
    WaitMs(0);
    EXPECT_EQ(MachineNowNs(), start);
    WaitMs(1500);
    EXPECT_EQ(MachineNowNs(), start + 1'500'000'000);
    WaitMs(65535);
    // 65535 ms is 65,535,000 microseconds, far beyond 16 bits. In nanoseconds it is beyond 32 bits
    // too, hence the cast before the multiplication.
    EXPECT_EQ(MachineNowNs(), start + 1'500'000'000 + int64_t(65'535'000) * 1000);
  });
}

TEST(Pages, SlotsOneToThreeTakeAHeapPageEachAndOtherSlotsNothing) {
  VirtualHost host;
  RunAsProgram(host, [] {
    InitGraphics();
    const int32_t freeAtStart = HeapFreeTotal();
    AllocPage(0);
    AllocPage(4);
    AllocPage(-1);
    EXPECT_EQ(HeapFreeTotal(), freeAtStart);
    AllocPage(1);
    AllocPage(2);
    AllocPage(3);
    // The difference is exact: a page costs its own bytes and no more.
    EXPECT_EQ(HeapFreeTotal(), freeAtStart - 3 * int32_t(kPageBytes));
    // Three distinct pages, none of them display memory.
    const uint8_t* pages[] = {WorkPage().data(), BackdropPage().data(), SparePage().data(),
                              VisiblePage().data()};
    for (int a = 0; a < 4; ++a) {
      for (int b = a + 1; b < 4; ++b) EXPECT_NE(pages[a], pages[b]);
    }
    // Freeing slots that hold no page must leave the three real ones allocated.
    FreePage(0);
    FreePage(4);
    EXPECT_EQ(HeapFreeTotal(), freeAtStart - 3 * int32_t(kPageBytes));
    FreePage(1);
    FreePage(2);
    FreePage(3);
    EXPECT_EQ(HeapFreeTotal(), freeAtStart);
  });
}

TEST(Pages, ClearAndCopyWorkOnWholePages) {
  VirtualHost host;
  RunAsProgram(host, [] {
    InitGraphics();
    AllocPage(1);
    AllocPage(2);
    ClearPage(WorkPage(), 255);
    EXPECT_TRUE(
        std::all_of(WorkPage().begin(), WorkPage().end(), [](uint8_t b) { return b == 255; }));
    // Times 7 modulo 256 repeats only every 256 bytes, so a copy shifted by one byte or by one row
    // of 320 would not match.
    for (std::size_t i = 0; i < kPageBytes; ++i) WorkPage()[i] = uint8_t(i * 7);
    CopyPage(WorkPage(), BackdropPage());
    EXPECT_TRUE(std::equal(WorkPage().begin(), WorkPage().end(), BackdropPage().begin()));
    EXPECT_EQ(WorkPage()[kPageBytes - 1], uint8_t((kPageBytes - 1) * 7)) << "the source stays";
    // Source and destination may be the same page, which must then keep its contents.
    CopyPage(BackdropPage(), BackdropPage());
    EXPECT_TRUE(std::equal(WorkPage().begin(), WorkPage().end(), BackdropPage().begin()));
  });
}

TEST(Pages, AnEmptySlotStillGivesAWholePageInsideMemory) {
  VirtualHost host;
  RunAsProgram(host, [] {
    InitGraphics();
    // Slot 3 was not allocated here, yet the page must lie wholly between the first and last byte
    // of the machine's memory.
    const Page spare = SparePage();
    const auto memory = MemoryBytes(RealPointer{0, 0}, kMemoryBytes);
    EXPECT_GE(spare.data(), memory.data());
    EXPECT_LE(spare.data() + kPageBytes, memory.data() + memory.size());
    ClearPage(spare, 1);  // harmless, and inside memory (the sanitizers would say otherwise)
  });
}

TEST(RowOffsets, AreThreeHundredTwentyTimesTheRow) {
  InitGraphics();
  EXPECT_EQ(RowOffset()[0], 0);
  EXPECT_EQ(RowOffset()[1], 320);
  // The last row starts at 63680, which is above 32767 and so would turn negative in a signed
  // 16-bit value.
  EXPECT_EQ(RowOffset()[199], 199 * 320);
}

}  // namespace
