// The card search and sample playback at the port level, and what the DSP and DMA controller
// behind the ports make of it.

#include "sound/sound_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/core/port_bus.h"
#include "platform/devices/sound_blaster.h"
#include "tests/support/program_fixture.h"

namespace {

// Keeps the writes in their order and drops the reads, so that the polls of the status port do not
// get into the expected lists.
std::vector<PortAccess> Writes(const std::vector<PortAccess>& log) {
  std::vector<PortAccess> writes;
  std::copy_if(log.begin(), log.end(), std::back_inserter(writes),
               [](const PortAccess& access) { return access.isWrite; });
  return writes;
}

// Byte i is i * 13 + 7 modulo 256. As 13 is odd, the values repeat only after 256 bytes, so a copy
// that starts at a wrong offset shows up.
void FillPattern(RealPointer buffer, uint32_t lengthBytes) {
  auto bytes = MemoryBytes(buffer, lengthBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + 7);
}

TEST(PlaySample, ProgramsTheControllerThenTheDspInOrder) {
  VirtualHost host;
  RunAsProgram(host, [] {
    ResetSoundCard();
    ASSERT_TRUE(ProbeSoundCard(2));
    const RealPointer buffer{0x1234, 0x0010};  // physical 12350h
    FillPattern(buffer, 2748);
    // Started after the probe, whose own reset writes would otherwise head the list.
    StartPortLog();
    PlaySample(buffer, 2748, 11000);
    // The time constant is 256 less the whole part of 1000000 / 11000, which is 90, hence 166. The
    // length goes out twice as 2747, one less than the byte count and low byte first: to the
    // controller, and to the DSP after command 14h.
    const std::vector<PortAccess> expected = {
        {true, 0x22C, 0xD1},                      // speaker on
        {true, 0x0A, 0x05},  {true, 0x0C, 0x00},  // mask channel 1, clear the flip-flop
        {true, 0x0B, 0x49},                       // single, increment, memory to device
        {true, 0x02, 0x50},  {true, 0x02, 0x23},  // address 2350h
        {true, 0x83, 0x01},                       // page 1
        {true, 0x03, 0xBB},  {true, 0x03, 0x0A},  // count 2747 = 0ABBh
        {true, 0x0A, 0x01},                       // unmask channel 1
        {true, 0x22C, 0x40}, {true, 0x22C, 166},  // time constant for 11000 Hz
        {true, 0x22C, 0x14}, {true, 0x22C, 0xBB}, {true, 0x22C, 0x0A},
    };
    EXPECT_EQ(Writes(PortLog()), expected);
    // Each DSP byte waits for the write status first.
    const auto& log = PortLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].isWrite && log[i].port == 0x22C) {
        // Guards the look at the entry before, which does not exist for the first one.
        ASSERT_GT(i, 0u);
        // Bit 7 clear in the status means that the DSP takes a byte.
        EXPECT_EQ(log[i - 1], (PortAccess{false, 0x22C, 0x00}));
      }
    }
    StopPortLog();
  });
}

TEST(PlaySample, HandsTheHostACopyOfTheBufferAtTheDspRate) {
  VirtualHost host;
  RunAsProgram(host, [] {
    ASSERT_TRUE(ProbeSoundCard(2));
    const RealPointer buffer{0x1234, 0x0010};
    FillPattern(buffer, 2748);
    PlaySample(buffer, 2748, 11000);
    MemoryBytes(buffer, 1)[0] = 0xEE;  // a change after the start is not heard
  });
  ASSERT_EQ(host.Samples().size(), 1u);
  const auto& sample = host.Samples()[0];
  // The rate heard is that of the rounded time constant, 1000000 / 90 = 11111 Hz, and not the
  // 11000 asked for.
  EXPECT_EQ(sample.rateHz, 1000000u / (256 - 166));
  ASSERT_EQ(sample.samples.size(), 2748u);
  for (std::size_t i = 0; i < sample.samples.size(); ++i) {
    ASSERT_EQ(sample.samples[i], uint8_t(i * 13 + 7)) << i;
  }
}

// For 6000 Hz the division gives 166, so the constant is 90 and the rate played 1000000 / 166 =
// 6024. For 255 Hz the wrapped constant 175 leaves a divisor of 81, and the sample plays at 12345
// Hz.
TEST(PlaySample, TheGamesRatesGiveTheirTimeConstants) {
  const struct {
    uint16_t rateHz;
    uint8_t timeConstant;
    uint32_t playedHz;
  } cases[] = {{6000, 90, 6024},
               {8000, 131, 8000},
               {11000, 166, 11111},
               // Below about 3.9 kHz the time constant wraps round: 256 - 3921 is 175 modulo 256.
               {255, 175, 12345}};
  for (const auto& c : cases) {
    VirtualHost host;
    RunAsProgram(host, [&] {
      ASSERT_TRUE(ProbeSoundCard(2));
      StartPortLog();
      PlaySample(RealPointer{0x2000, 0}, 16, c.rateHz);
      // Eleven writes come first: the speaker command, nine to the controller and command 40h.
      // Index 11 is therefore the time constant itself.
      EXPECT_EQ(Writes(PortLog())[11].value, c.timeConstant) << c.rateHz;
      StopPortLog();
    });
    ASSERT_EQ(host.Samples().size(), 1u);
    EXPECT_EQ(host.Samples()[0].rateHz, c.playedHz) << c.rateHz;
  }
}

TEST(PlaySample, ANewSampleReplacesTheOneThatPlaysAndTurnsTheSpeakerOnAgain) {
  VirtualHost host;
  RunAsProgram(host, [] {
    ASSERT_TRUE(ProbeSoundCard(2));
    FillPattern(RealPointer{0x2000, 0}, 100);
    StartPortLog();
    PlaySample(RealPointer{0x2000, 0}, 100, 8000);
    PlaySample(RealPointer{0x2000, 50}, 10, 6000);
    const auto writes = Writes(PortLog());
    // No other byte sent to 22Ch equals D1h here: the time constants are 131 and 90, the counts 99
    // and 9. The tally therefore sees speaker commands alone.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), PortAccess{true, 0x22C, 0xD1}), 2);
    StopPortLog();
  });
  ASSERT_EQ(host.Samples().size(), 2u);
  EXPECT_EQ(host.Samples()[1].samples.size(), 10u);
  // The second sample starts 50 bytes into the pattern, where the value is 657 modulo 256, or 145.
  EXPECT_EQ(host.Samples()[1].samples[0], uint8_t(50 * 13 + 7));
  EXPECT_EQ(host.Samples()[1].rateHz, 6024u);
}

TEST(PlaySample, TheControllerWrapsWithinItsSixtyFourKilobytePage) {
  VirtualHost host;
  RunAsProgram(host, [] {
    ASSERT_TRUE(ProbeSoundCard(2));
    // Eight of the 16 bytes lie before the end of the page. The address then wraps to 10000h
    // instead of going on to 20000h, and the three fill values tell which memory was read.
    const RealPointer nearPageEnd{0x1FFF, 0x0008};  // physical 1FFF8h, page 1
    auto tail = MemoryBytesAt(0x1FFF8, 8);
    std::fill(tail.begin(), tail.end(), uint8_t(0x11));
    auto pageStart = MemoryBytesAt(0x10000, 8);
    std::fill(pageStart.begin(), pageStart.end(), uint8_t(0x22));
    auto nextPage = MemoryBytesAt(0x20000, 8);
    std::fill(nextPage.begin(), nextPage.end(), uint8_t(0x33));
    PlaySample(nearPageEnd, 16, 8000);
  });
  ASSERT_EQ(host.Samples().size(), 1u);
  const std::vector<uint8_t> expected = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                         0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22};
  EXPECT_EQ(host.Samples()[0].samples, expected);
}

TEST(PlaySample, WithoutACardNoPortIsTouched) {
  VirtualHost::Options options;
  options.hasAudio = false;
  VirtualHost host(options);
  RunAsProgram(host, [] {
    ResetSoundCard();
    EXPECT_FALSE(ProbeSoundCard(2));
    StartPortLog();
    // With no card found, PlaySample must return before its first port access, even the wait for
    // the write status.
    PlaySample(RealPointer{0x2000, 0}, 100, 11000);
    EXPECT_TRUE(PortLog().empty());
    StopPortLog();
  });
  EXPECT_TRUE(host.Samples().empty());
}

// Kept outside the test because the program ends inside PlaySample: nothing after that call in the
// lambda runs, and the log can only be saved by an exit procedure.
std::vector<PortAccess> writesAtExit;
void KeepWritesAtExit() {
  writesAtExit = Writes(PortLog());
  StopPortLog();
}

// The stop comes where the rate is divided by: after the speaker-on command, the nine writes to
// the controller and the time-constant command.
TEST(PlaySample, ARateOfZeroStopsTheProgramWithRuntimeError200) {
  VirtualHost host;
  const int exitCode = RunAsProgram(host, [&] {
    ASSERT_TRUE(ProbeSoundCard(2));
    StartPortLog();
    AddExitProcedure(KeepWritesAtExit);
    PlaySample(RealPointer{0x2000, 0}, 100, 0);
  });
  EXPECT_EQ(exitCode, 200);
  // The buffer at 2000:0000 is physical 20000h, so the address is 0 and the page 2. The count is
  // 99, or 63h.
  const std::vector<PortAccess> expected = {
      {true, 0x22C, 0xD1}, {true, 0x0A, 0x05}, {true, 0x0C, 0x00},  {true, 0x0B, 0x49},
      {true, 0x02, 0x00},  {true, 0x02, 0x00}, {true, 0x83, 0x02},  {true, 0x03, 0x63},
      {true, 0x03, 0x00},  {true, 0x0A, 0x01}, {true, 0x22C, 0x40},
  };
  EXPECT_EQ(writesAtExit, expected);
  EXPECT_EQ(host.ConsoleText(), "Runtime error 200 at PlaySample.\r\n");
  // The stop comes before the DSP has the time constant and the length, so no sample starts.
  EXPECT_TRUE(host.Samples().empty());
}

TEST(Probe, WhereNothingAnswersTheFivePortsAreStillSet) {
  VirtualHost host;
  RunAsProgram(host, [] {
    ResetSoundCard();
    StartPortLog();
    EXPECT_FALSE(ProbeSoundCard(3));
    const SoundCard& card = SoundCardState();
    EXPECT_FALSE(card.present);
    // The ports follow from the number probed: 3 gives base 230h, with reset at base + 6. They are
    // set even when the probe fails.
    EXPECT_EQ(card.resetPort, 0x236);
    EXPECT_EQ(card.readDataPort, 0x23A);
    EXPECT_EQ(card.writePort, 0x23C);
    EXPECT_EQ(card.writeStatusPort, 0x23C);
    EXPECT_EQ(card.readStatusPort, 0x23E);
    // Reset high then low, one status read (FFh: bit 7 set, nothing there) and one data read.
    const std::vector<PortAccess> expected = {
        {true, 0x236, 1}, {true, 0x236, 0}, {false, 0x23E, 0xFF}, {false, 0x23A, 0xFF}};
    EXPECT_EQ(PortLog(), expected);
    StopPortLog();
  });
}

TEST(Probe, WaitsFiftyMillisecondsAfterEachResetWrite) {
  VirtualHost host;
  RunAsProgram(host, [] {
    const int64_t start = MachineNowNs();
    ProbeSoundCard(2);
    // Two waits of 50 ms make 100,000,000 ns. The equality is exact, so nothing else in the probe
    // may move this clock.
    EXPECT_EQ(MachineNowNs(), start + 100'000'000);
  });
}

TEST(Probe, TheSearchOrderFindsTheCardAt220hBefore210h) {
  VirtualHost host;
  RunAsProgram(host, [] {
    // Adds a second card at 210h beside the one the host has at 220h, so that the order of the
    // search decides which is found.
    AttachSoundBlaster(0x210);
    ResetSoundCard();
    uint16_t found = 0;
    for (uint16_t n : {2, 1, 3, 4, 5}) {
      if (ProbeSoundCard(n)) {
        found = n;
        break;
      }
    }
    EXPECT_EQ(found, 2);
    // Has to come before the next probe, which sets the ports anew.
    EXPECT_EQ(SoundCardState().resetPort, 0x226);
    EXPECT_TRUE(ProbeSoundCard(1)) << "the second card answers too";
  });
}

TEST(Probe, AfterAFruitlessSearchThePortsAreThoseOf250h) {
  VirtualHost::Options options;
  options.hasAudio = false;
  VirtualHost host(options);
  RunAsProgram(host, [] {
    for (uint16_t n : {2, 1, 3, 4, 5}) EXPECT_FALSE(ProbeSoundCard(n));
    // Each probe overwrites the ports, so those of the last number tried, 5, remain.
    EXPECT_EQ(SoundCardState().resetPort, 0x256);
    EXPECT_FALSE(SoundCardState().present);
  });
}

TEST(Dsp, AnswersAAhOnceAfterAReset) {
  VirtualHost host;
  RunAsProgram(host, [] {
    // Bit 7 of port 22Eh is set while an answer waits to be read. The checks depend on their
    // order, since reading 22Ah takes the answer away.
    EXPECT_EQ(PortIn(0x22E) & 0x80, 0) << "nothing to read before a reset";
    PortOut(0x226, 1);
    PortOut(0x226, 0);
    EXPECT_NE(PortIn(0x22E) & 0x80, 0);
    EXPECT_EQ(PortIn(0x22A), 0xAA);
    EXPECT_EQ(PortIn(0x22E) & 0x80, 0) << "the answer is read once";
    EXPECT_EQ(PortIn(0x22C) & 0x80, 0) << "ready for commands";
  });
}

}  // namespace
