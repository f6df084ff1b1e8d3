#include "platform/core/machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/port_bus.h"
#include "platform/core/timeline.h"
#include "platform/services/program.h"
#include "platform/services/random.h"
#include "platform/services/timer.h"
#include "platform/services/waits.h"
#include "tests/support/program_fixture.h"

namespace {

std::vector<int64_t> tickTimes;
void RecordTick() { tickTimes.push_back(MachineNowNs()); }

TEST(Timeline, TicksAndRetracesHaveThePcRates) {
  EXPECT_NEAR(1e9 / double(TickTimeNs(1000) - TickTimeNs(0)) * 1000, 18.2065, 0.0001);
  EXPECT_NEAR(1e9 / double(RetraceStartNs(7000) - RetraceStartNs(0)) * 7000, 70.086, 0.001);
  for (uint64_t retrace : {0ull, 1ull, 70ull, 1'000'000ull}) {
    EXPECT_EQ(RetraceIndexAt(RetraceStartNs(retrace)), retrace);
    EXPECT_EQ(RetraceIndexAt(RetraceStartNs(retrace + 1) - 1), retrace);
  }
}

TEST(Machine, WaitsMoveVirtualTimeExactlyAndDeliverTicksOnTheWay) {
  VirtualHost host;
  tickTimes.clear();
  RunAsProgram(host, [] {
    SetTickHandler(RecordTick);
    WaitMicroseconds(1'000'000);
    EXPECT_EQ(MachineNowNs(), 1'000'000'000);
    DelayMs(50);
    EXPECT_EQ(MachineNowNs(), 1'050'000'000);
  });
  // 18.2 ticks a second: ticks 1 to 19 fall within 1.05 s, each delivered at its own time.
  ASSERT_EQ(tickTimes.size(), 19u);
  for (std::size_t i = 0; i < tickTimes.size(); ++i) EXPECT_EQ(tickTimes[i], TickTimeNs(i + 1));
}

TEST(Machine, TheTickHandlerInstalledIsTheOnlyOneCalled) {
  VirtualHost host;
  tickTimes.clear();
  RunAsProgram(host, [] {
    EXPECT_EQ(GetTickHandler(), SystemTickHandler);
    WaitMicroseconds(200'000);
    EXPECT_EQ(SystemTickCount(), 3u);
    SetTickHandler(RecordTick);
    WaitMicroseconds(200'000);
    EXPECT_EQ(SystemTickCount(), 3u) << "the handler before is not called meanwhile";
  });
  EXPECT_EQ(tickTimes.size(), 4u);
}

TEST(Machine, ExitProceduresRunOnEveryWayOut) {
  static int runs = 0;
  const std::function<void()> ways[] = {
      [] { ExitProgram(1); },
      [] { AutomaticStop(100, "FileReadRecord"); },
      [] {},
  };
  for (const auto& way : ways) {
    runs = 0;
    VirtualHost host;
    RunAsProgram(host, [&] {
      AddExitProcedure([] { ++runs; });
      way();
    });
    EXPECT_EQ(runs, 1);
  }
}

TEST(Machine, AutomaticStopWritesTheRuntimeErrorLine) {
  VirtualHost host;
  EXPECT_EQ(RunAsProgram(host, [] { AutomaticStop(5, "FileOpen"); }), 5);
  EXPECT_EQ(host.ConsoleText(), "Runtime error 005 at FileOpen.\r\n");
}

TEST(Speaker, ToneOnLoadsChannelTwoAndGatesTheSpeaker) {
  VirtualHost host;
  RunAsProgram(host, [] {
    StartPortLog();
    ToneOn(18);
    EXPECT_TRUE(PortLog().empty()) << "18 Hz and below change nothing";
    ToneOn(100);
    const std::vector<PortAccess> expected = {
        {true, 0x43, 0xB6},  {true, 0x42, 0x9B}, {true, 0x42, 0x2E},
        {false, 0x61, 0x00}, {true, 0x61, 0x03},
    };
    EXPECT_EQ(PortLog(), expected);  // 1193181 div 100 = 11931 = 2E9Bh
    ToneOff();
  });
  ASSERT_EQ(host.Tones().size(), 2u);
  EXPECT_NEAR(host.Tones()[0].frequencyHz, 100.0, 0.01);
  EXPECT_EQ(host.Tones()[1].frequencyHz, 0.0);
}

TEST(Random, TheTimeOfDaySeedsTheSameNumbersEveryRun) {
  auto draw = [](TimeOfDay time) {
    VirtualHost::Options options;
    options.timeOfDay = time;
    VirtualHost host(options);
    std::vector<uint16_t> numbers;
    RunAsProgram(host, [&] {
      SeedRandomFromClock();
      for (int i = 0; i < 1000; ++i) numbers.push_back(RandomBelow(25));
    });
    return numbers;
  };
  const auto first = draw({12, 34, 56, 78});
  EXPECT_EQ(first, draw({12, 34, 56, 78}));
  EXPECT_NE(first, draw({12, 34, 56, 79}));
  std::vector<int> seen(25);
  for (uint16_t n : first) {
    ASSERT_LT(n, 25);
    ++seen[n];
  }
  for (int count : seen) EXPECT_GT(count, 15) << "every value comes up";
}

}  // namespace
