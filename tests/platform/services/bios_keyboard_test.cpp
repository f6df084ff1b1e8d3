/*
 * Runs small programs on a virtual host and checks what their keyboard reads return and how a run
 * ends. Keys are pushed by the program itself or scheduled on the host before the run starts. An
 * ended run shows in the exit code, and for a break or a close also in the console text.
 */
#include "platform/services/bios_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/timeline.h"
#include "tests/support/program_fixture.h"

namespace {

TEST(Keyboard, AnExtendedKeyIsReadAsZeroThenItsScanCode) {
  VirtualHost host;
  RunAsProgram(host, [] {
    EXPECT_FALSE(KeyAvailable());
    PushKeystroke(0, 72);  // Up
    PushKeystroke('a', 30);
    EXPECT_TRUE(KeyAvailable());
    EXPECT_EQ(ReadKeyCode(), 0);
    EXPECT_TRUE(KeyAvailable()) << "the held-back scan code counts as a waiting key";
    EXPECT_EQ(ReadKeyCode(), 72);
    // Its scan code 30 is not handed out: only a character of 0 makes a second read.
    EXPECT_EQ(ReadKeyCode(), 'a');
    EXPECT_FALSE(KeyAvailable());
    // E0h is a character, code page 850's "Ó", whatever key it was typed on: the hosts give the
    // enhanced keyboard's own arrows as 0 and their scan codes.
    PushKeystroke(0xE0, 24);
    EXPECT_EQ(ReadKeyCode(), 0xE0);
    EXPECT_FALSE(KeyAvailable());
  });
}

TEST(Keyboard, AFullBufferDropsNewKeys) {
  VirtualHost host;
  RunAsProgram(host, [] {
    for (int i = 0; i < kKeyboardBufferKeystrokes; ++i)
      EXPECT_TRUE(PushKeystroke(uint8_t('a' + i), 0));
    EXPECT_FALSE(PushKeystroke('z', 0));
    // 'a' to 'o' is 15 letters, which pins the buffer's size; the refused 'z' displaces none of
    // them.
    std::string read;
    while (KeyAvailable()) read += char(ReadKeyCode());
    EXPECT_EQ(read, "abcdefghijklmno");
  });
}

TEST(Keyboard, ReadWaitsInVirtualTimeForAScriptedKey) {
  VirtualHost host;
  host.ScheduleKeyAtRetrace(70, 13, 28);
  RunAsProgram(host, [&] {
    EXPECT_EQ(ReadKeyCode(), 13);
    EXPECT_EQ(host.NowNs(), RetraceStartNs(70));
  });
}

TEST(Keyboard, TheBreakKeyEndsTheProgramAtTheNextRead) {
  VirtualHost host;
  host.ScheduleKey(1000, 'x', 45);
  host.ScheduleBreak(2000);
  bool afterRead = false;
  const int exitCode = RunAsProgram(host, [&] {
    EXPECT_EQ(ReadKeyCode(), 'x');
    // The buffer is empty here, so this read waits until the break arrives and does not return.
    ReadKeyCode();
    afterRead = true;
  });
  EXPECT_EQ(exitCode, 255);
  EXPECT_FALSE(afterRead);
  EXPECT_EQ(host.ConsoleText(), "^C\r\n");
}

TEST(Keyboard, ClosingTheWindowEndsTheProgramAtOnce) {
  VirtualHost host;
  host.ScheduleClose(5'000'000);
  const int exitCode = RunAsProgram(host, [] {
    // The loop has no exit of its own, so only the close can end the run.
    for (;;) KeyAvailable(), ReadKeyCode();
  });
  EXPECT_EQ(exitCode, 255);
  EXPECT_EQ(host.ConsoleText(), "^C\r\n");
}

TEST(Keyboard, AWaitThatNoScriptedKeyCanEndStopsTheRun) {
  VirtualHost host;
  EXPECT_EQ(RunAsProgram(host, [] { ReadKeyCode(); }), 255);
}

}  // namespace
