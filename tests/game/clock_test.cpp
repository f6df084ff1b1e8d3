/*
 * Drives the game clock first by direct calls to ClockTick and then through the timer handler
 * inside a virtual program run. The tests share one global clock, reached through Clock(), so
 * SetUp resets it before each of them.
 */
#include "game/clock.h"

#include <gtest/gtest.h>

#include "platform/services/program.h"
#include "platform/services/timer.h"
#include "platform/services/waits.h"
#include "tests/support/program_fixture.h"

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetClock(); }
  static void Tick(int count) {
    for (int i = 0; i < count; ++i) ClockTick();
  }
};

TEST_F(ClockTest, EighteenTicksMakeAClockSecondAndSixtySecondsAMinute) {
  Tick(17);
  EXPECT_EQ(Clock().seconds, 0);
  Tick(1);
  EXPECT_EQ(Clock().seconds, 1);
  EXPECT_EQ(Clock().ticks, 0);
  EXPECT_EQ(Clock().levelSeconds, 1);
  // 59 * 18 more ticks bring the 60th second. It carries seconds into minutes, but levelSeconds
  // has no such carry and reads 60.
  Tick(59 * 18);
  EXPECT_EQ(Clock().minutes, 1);
  EXPECT_EQ(Clock().seconds, 0);
  EXPECT_EQ(Clock().levelSeconds, 60);
}

TEST_F(ClockTest, FrozenTicksChangeNothingAndTheSecondGoesOnFromWhereItStood) {
  Tick(10);
  Clock().frozen = true;
  Tick(100);
  EXPECT_EQ(Clock().ticks, 10);
  EXPECT_EQ(Clock().seconds, 0);
  Clock().frozen = false;
  // The 10 ticks from before the freeze still count: 10 + 8 = 18 makes the second.
  Tick(8);
  EXPECT_EQ(Clock().seconds, 1);
}

TEST_F(ClockTest, AtFiftyNineFiftyNineOneTickCarriesIntoTheHours) {
  Clock().minutes = 59;
  Clock().seconds = 59;
  Clock().ticks = 17;
  Tick(1);
  EXPECT_EQ(Clock().hours, 1);
  EXPECT_EQ(Clock().minutes, 0);
  EXPECT_EQ(Clock().seconds, 0);

  // One tick now carries through each field at once, with both byte-sized counters at their top.
  Clock().hours = 255;
  Clock().minutes = 59;
  Clock().seconds = 59;
  Clock().ticks = 17;
  Clock().levelSeconds = 255;
  Tick(1);
  EXPECT_EQ(Clock().hours, 0) << "hours wrap after 255";
  EXPECT_EQ(Clock().levelSeconds, 0) << "levelSeconds wraps after 255";
}

TEST_F(ClockTest, TheTimerTickDrivesTheInstalledClockUntilItIsRemoved) {
  VirtualHost host;
  RunAsProgram(host, [] {
    InstallClock();
    EXPECT_EQ(GetTickHandler(), ClockTick);
    // 36 ticks at 18 to a clock second give exactly 2 seconds.
    WaitMicroseconds(2'000'000);  // 36 ticks and a bit
    EXPECT_EQ(Clock().seconds, 2);
    RemoveClock();
    EXPECT_EQ(GetTickHandler(), SystemTickHandler);
    WaitMicroseconds(2'000'000);
    EXPECT_EQ(Clock().seconds, 2);
  });
}

TEST_F(ClockTest, EveryWayOutAfterInstallPutsTheSavedHandlerBack) {
  // Both ways leave the body without a call to RemoveClock, so the handler has to be restored by
  // the exit itself.
  const std::function<void()> ways[] = {
      [] { AutomaticStop(203, "HeapAlloc"); },
      [] { ExitProgram(1); },
  };
  for (const auto& way : ways) {
    // SetUp runs once for the whole test, so each pass of the loop resets the clock itself.
    ResetClock();
    VirtualHost host;
    RunAsProgram(host, [&] {
      InstallClock();
      way();
    });
    EXPECT_EQ(GetTickHandler(), SystemTickHandler);
  }
}

}  // namespace
