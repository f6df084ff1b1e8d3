#include "platform/core/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/port_bus.h"
#include "platform/core/timeline.h"
#include "platform/devices/vga.h"
#include "platform/services/bios_keyboard.h"
#include "platform/services/program.h"
#include "platform/services/random.h"
#include "platform/services/timer.h"
#include "platform/services/waits.h"
#include "tests/support/late_host.h"
#include "tests/support/program_fixture.h"

namespace {

// These lists outlive a test, so each test that reads them clears them before its run.
std::vector<int64_t> tickTimes;
std::vector<int64_t> tickHostTimes;
void RecordTick() {
  tickTimes.push_back(MachineNowNs());
  tickHostTimes.push_back(MachineHost().NowNs());
}

TEST(Timeline, TicksAndRetracesHaveThePcRates) {
  // Averaging over 1000 ticks keeps the rounding of single times to whole nanoseconds out of the
  // rate.
  EXPECT_NEAR(1e9 / double(TickTimeNs(1000) - TickTimeNs(0)) * 1000, 18.2065, 0.0001);
  EXPECT_NEAR(1e9 / double(RetraceStartNs(7000) - RetraceStartNs(0)) * 7000, 70.086, 0.001);
  for (uint64_t retrace : {0ull, 1ull, 70ull, 1'000'000ull}) {
    EXPECT_EQ(RetraceIndexAt(RetraceStartNs(retrace)), retrace);
    // A retrace period includes its start and ends one nanosecond before the next start.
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

TEST(Machine, APauseStopsTheMachinesTimeWhileTheHostsClockRunsOn) {
  VirtualHost host;
  host.SchedulePause(300'000'000);
  host.ScheduleResume(5'300'000'000);
  tickTimes.clear();
  tickHostTimes.clear();
  RunAsProgram(host, [&] {
    SetTickHandler(RecordTick);
    WaitMicroseconds(1'000'000);
    EXPECT_EQ(MachineNowNs(), 1'000'000'000);
    // The pause lasts from 0.3 s to 5.3 s of host time, so one second of machine time ends at 6 s
    // on the host's clock.
    EXPECT_EQ(host.NowNs(), 6'000'000'000);
  });
  // The same 18 ticks at the same machine times as without the pause; on the host's clock those
  // after it come five seconds later, and none came in between.
  ASSERT_EQ(tickTimes.size(), 18u);
  for (std::size_t i = 0; i < tickTimes.size(); ++i) {
    EXPECT_EQ(tickTimes[i], TickTimeNs(i + 1));
    const int64_t pausedNs = tickTimes[i] > 300'000'000 ? 5'000'000'000 : 0;
    EXPECT_EQ(tickHostTimes[i], tickTimes[i] + pausedNs) << "tick " << i + 1;
  }
}

TEST(Machine, AKeyTypedInAPauseComesAfterItAndAClosedWindowEndsItAtOnce) {
  {
    VirtualHost host;
    host.SchedulePause(100'000'000);
    host.ScheduleKey(200'000'000, 'a', 30);
    host.ScheduleResume(1'000'000'000);
    RunAsProgram(host, [&] {
      // The key comes at 200 ms, inside the pause, and is handed over at the resume. Machine time
      // is still 100 ms then, with one tick behind it, at about 55 ms.
      EXPECT_EQ(ReadKeyCode(), 'a');
      EXPECT_EQ(MachineNowNs(), 100'000'000) << "the machine's time stood still";
      EXPECT_EQ(host.NowNs(), 1'000'000'000);
      EXPECT_EQ(SystemTickCount(), 1u) << "only the tick before the pause";
    });
  }
  VirtualHost host;
  host.SchedulePause(100'000'000);
  host.ScheduleClose(2'000'000'000);
  // The close comes during the pause, when the 10 s wait has barely begun. It ends the program
  // with code 255 without waiting for a resume.
  EXPECT_EQ(RunAsProgram(host, [] { WaitMicroseconds(10'000'000); }), 255);
  EXPECT_EQ(host.NowNs(), 2'000'000'000);
}

// Keeps the time of day and each event with its machine time, which is all that the replay is
// built from.
class ListRecorder final : public MachineRecorder {
 public:
  void TimeOfDayGiven(const TimeOfDay& time) override { timeOfDay = time; }
  void EventGiven(int64_t machineNs, const HostEvent& event) override {
    events.emplace_back(machineNs, event);
  }
  TimeOfDay timeOfDay{};
  std::vector<std::pair<int64_t, HostEvent>> events;
};

// What the program saw, frame by frame: the time, the ticks so far, the keys and a random draw.
std::string programTrace;
uint32_t programTicks = 0;

// A program that paces itself by the retrace bit, reads at most a key a frame, waits for a
// second key after an "x", waits a while every 64 frames, and ends at a "q".
void TracedProgram() {
  // The trace starts empty in each run, so the caller must copy the first one before running the
  // program again.
  programTrace.clear();
  programTicks = 0;
  SeedRandomFromClock();
  SetTickHandler([] { ++programTicks; });
  for (uint64_t frame = 0;; ++frame) {
    // The first loop leaves a retrace that is still on and the second waits for the next to begin.
    // Without the first, one retrace could count as several frames.
    while ((PortIn(0x3DA) & 8) != 0) {
    }
    while ((PortIn(0x3DA) & 8) == 0) {
    }
    programTrace += std::to_string(MachineNowNs()) + ":" + std::to_string(programTicks) + ":" +
                    std::to_string(RandomBelow(1000));
    if (KeyAvailable()) {
      const uint8_t code = ReadKeyCode();
      programTrace += " key " + std::to_string(code);
      if (code == 'q') ExitProgram(7);
      // This read blocks until another key comes, so time and ticks move on inside the frame. A
      // "q" taken here is written down and does not end the program.
      if (code == 'x') programTrace += " then " + std::to_string(ReadKeyCode());
      programTrace += " at " + std::to_string(MachineNowNs());
    }
    programTrace += "\n";
    if (frame % 64 == 63) WaitMicroseconds(12'345);
  }
}

TEST(Machine, WhatTheRecorderWasToldReplaysTheSameProgramOnTheVirtualHost) {
  // Keys at moments of the late host's own clock, a pause in between (the host's business: a
  // replay needs nothing of it), then the "q".
  const int64_t start = 1'000'000'000'000;
  std::vector<std::pair<int64_t, HostEvent>> events;
  auto key = [](char c) { return HostEvent{HostEvent::Kind::Keystroke, uint8_t(c), 0}; };
  uint32_t random = 99;
  for (int i = 0; i < 120; ++i) {
    random = random * 1664525u + 1013904223u;
    // The shift leaves 24 bits, so the offset is below 16.8 ms and the keys stay in order about a
    // quarter of a second apart. The fixed starting number gives the same keys in every run.
    const int64_t at = start + int64_t(i) * 250'000'000 + int64_t(random >> 8) % 200'000'000;
    events.emplace_back(at, key("abxcd"[random % 5]));
    if (i == 60) {
      events.emplace_back(at + 1'000, HostEvent{HostEvent::Kind::Pause});
      // The resume is added three seconds ahead of the keys that follow it in the list, which is
      // why the list is sorted afterwards. The stable sort compares times alone and keeps the
      // order of events at equal times.
      events.emplace_back(at + 3'000'000'000, HostEvent{HostEvent::Kind::Resume});
    }
  }
  events.emplace_back(start + 40'000'000'000, key('q'));
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  LateHost late(events, start);
  ListRecorder recorder;
  ProgramOptions options;
  options.recorder = &recorder;
  ASSERT_EQ(RunProgram(late, TracedProgram, options), 7);
  const std::string played = programTrace;
  EXPECT_EQ(late.LongestLateNs(), LateHost::kStallNs) << "the host stalled at least once";
  EXPECT_EQ(recorder.events.size(), 121u) << "every key, the pause not";
  EXPECT_EQ(recorder.timeOfDay, (TimeOfDay{13, 14, 15, 16}));

  VirtualHost::Options replayOptions;
  // The program seeds its random numbers from the time of day, so the replay needs the recorded
  // one to draw the same numbers.
  replayOptions.timeOfDay = recorder.timeOfDay;
  VirtualHost replay(replayOptions);
  for (const auto& [atNs, event] : recorder.events) {
    ASSERT_EQ(event.kind, HostEvent::Kind::Keystroke);
    replay.ScheduleKey(atNs, event.character, event.scanCode);
  }
  ASSERT_EQ(RunProgram(replay, TracedProgram), 7);
  EXPECT_EQ(programTrace, played);
  // Equal traces would prove little if they were short, so more than 1000 frames are required.
  EXPECT_GT(std::count(played.begin(), played.end(), '\n'), 1000);
}

// A host on virtual time that notes the moment of every wait it is asked for, and ends a wait
// early at its one scheduled key, as the virtual host does.
class WakeCountingHost final : public Host {
 public:
  explicit WakeCountingHost(int64_t keyAtNs) : keyAtNs_(keyAtNs) {}
  std::vector<int64_t> wakes;

  int64_t NowNs() override { return nowNs_; }
  void WaitUntil(int64_t deadlineNs) override {
    wakes.push_back(deadlineNs);
    nowNs_ = std::max(nowNs_, keyGiven_ ? deadlineNs : std::min(deadlineNs, keyAtNs_));
  }
  bool NextEvent(HostEvent& event) override {
    if (keyGiven_ || nowNs_ < keyAtNs_) return false;
    keyGiven_ = true;
    event = HostEvent{HostEvent::Kind::Keystroke, 13, 28};
    return true;
  }
  TimeOfDay LocalTime() override { return {}; }
  void WriteConsole(std::string_view) override {}
  bool CanOpenDisplay() override { return true; }
  void OpenDisplay() override {}
  void CloseDisplay() override {}
  void PresentFrame(const DisplayFrame&) override {}
  bool HasAudio() override { return false; }
  void StartSample(std::vector<uint8_t>, uint32_t) override {}
  void SetSpeakerTone(double) override {}

 private:
  int64_t keyAtNs_;
  int64_t nowNs_ = 0;
  bool keyGiven_ = false;
};

int64_t wentOnAtNs = 0;

// While a display shows, a tick is served by the host's wait for the retrace after it: a still
// screen wakes 70 times a second, not 88. The ticks keep their own times on the machine's clock,
// each handed over before that retrace; a key is given at its own moment, wherever it falls.
TEST(Machine, AStillScreenWakesAtItsRetracesAloneAndTicksAndKeysKeepTheirTimes) {
  const int64_t tick = TickTimeNs(30);
  const int64_t retraceAfterTick = RetraceStartNs(RetraceIndexAt(tick) + 1);
  for (const int64_t keyAtNs : {tick, tick + 1'000'000, retraceAfterTick, retraceAfterTick + 5}) {
    WakeCountingHost host(keyAtNs);
    ListRecorder recorder;
    ProgramOptions options;
    options.recorder = &recorder;
    tickTimes.clear();
    tickHostTimes.clear();
    RunProgram(
        host,
        [] {
          VgaStartPresenting();
          SetTickHandler(RecordTick);
          ReadKeyCode();
          wentOnAtNs = MachineNowNs();
        },
        options);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].first, keyAtNs) << "the key is given at its own moment";
    EXPECT_EQ(wentOnAtNs, keyAtNs) << "the program goes on at the key";
    ASSERT_EQ(tickTimes.size(), 30u);
    for (std::size_t i = 0; i < tickTimes.size(); ++i) {
      EXPECT_EQ(tickTimes[i], TickTimeNs(i + 1));
      const int64_t nextRetrace = RetraceStartNs(RetraceIndexAt(tickTimes[i]) + 1);
      EXPECT_GE(tickHostTimes[i], tickTimes[i]);
      EXPECT_LE(tickHostTimes[i], nextRetrace) << "tick " << i + 1 << ": no later than a frame";
    }
    int tickWakes = 0;
    for (int64_t wake : host.wakes) {
      tickWakes += wake != RetraceStartNs(RetraceIndexAt(wake)) && wake != kNever;
    }
    EXPECT_EQ(tickWakes, 0) << "the host woke for a tick of its own";
    EXPECT_LE(host.wakes.size(), RetraceIndexAt(keyAtNs) + 2);
  }
}

// Asking the world for events costs system calls: the machine does it once a retrace while the
// display shows (just before the play loop reads its key), not at every poll of a key or a port.
TEST(Machine, AsksTheHostForEventsOnceARetraceAndNotAtEachPoll) {
  VirtualHost host;
  RunAsProgram(host, [&] {
    for (int i = 0; i < 500; ++i) {
      KeyAvailable();
      WaitMicroseconds(1000);
    }
    EXPECT_EQ(host.EventPumps(), 0u) << "nothing shows in the text mode";
    VgaStartPresenting();
    const uint64_t first = RetraceIndexAt(MachineNowNs());
    for (int i = 0; i < 1000; ++i) {
      KeyAvailable();
      WaitMicroseconds(1000);
    }
    const uint64_t retraces = RetraceIndexAt(MachineNowNs()) - first;
    // The thousand polls take one second, about 70 retraces, and only those retraces may ask the
    // host or present a frame.
    EXPECT_EQ(host.EventPumps(), retraces);
    EXPECT_EQ(host.FramesPresented(), retraces);
    VgaStopPresenting();
  });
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
  // By 200 ms three ticks have gone to the first handler; ticks 4 to 7, at about 220 to 385 ms, go
  // to the new one.
  EXPECT_EQ(tickTimes.size(), 4u);
}

TEST(Machine, ExitProceduresRunOnEveryWayOut) {
  // Static, so the exit procedure can count without capturing anything.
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
    // Exactly one run is expected, whether the program exits by code, stops on an error or simply
    // returns.
    EXPECT_EQ(runs, 1);
  }
}

TEST(Machine, AutomaticStopWritesTheRuntimeErrorLine) {
  VirtualHost host;
  // The error number is also the program's exit code, and the message pads it to three digits.
  EXPECT_EQ(RunAsProgram(host, [] { AutomaticStop(5, "FileOpen"); }), 5);
  EXPECT_EQ(host.ConsoleText(), "Runtime error 005 at FileOpen.\r\n");
}

TEST(Speaker, ToneOnLoadsChannelTwoAndGatesTheSpeaker) {
  VirtualHost host;
  RunAsProgram(host, [] {
    StartPortLog();
    // At 18 Hz the divisor would be 1193181 / 18 = 66287, too large for the channel's 16 bits.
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
  // The divisor is a whole number, so the real tone is 1193181 / 11931 = 100.007 Hz, within the
  // tolerance.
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
  // A change of one in the last field of the time must already give another sequence.
  EXPECT_NE(first, draw({12, 34, 56, 79}));
  std::vector<int> seen(25);
  for (uint16_t n : first) {
    ASSERT_LT(n, 25);
    ++seen[n];
  }
  // 1000 draws over 25 values average 40 each, so 15 is a loose lower bound.
  for (int count : seen) EXPECT_GT(count, 15) << "every value comes up";
}

}  // namespace
