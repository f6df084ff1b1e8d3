// The keyboard helpers of the screens over the BIOS keyboard service.

#include "input/keyboard_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/timeline.h"
#include "platform/services/bios_keyboard.h"
#include "tests/support/program_fixture.h"

namespace {

constexpr uint8_t kDel = 83;

TEST(KeyboardHelpers, FlushDropsBothCodesOfAnExtendedKeyAndWaitEnterWantsAFreshEnter) {
  VirtualHost host;
  // This Enter arrives while the wait is running, at retrace 10, and is the only one that may end
  // it.
  host.ScheduleKeyAtRetrace(10, 13, 28);
  RunAsProgram(host, [&] {
    // An extended key is read as two codes, 0 and then its scan code. A flush that took only the 0
    // would leave 83 behind.
    PushKeystroke(0, kDel);
    FlushKeys();
    EXPECT_FALSE(KeyAvailable());

    PushKeystroke(13, 28);  // typed before the wait: dropped
    WaitEnter();
    EXPECT_EQ(host.NowNs(), RetraceStartNs(10));
  });
}

TEST(KeyboardHelpers, WaitKeyFromReturnsTheKeyAsTypedAndSwallowsOthers) {
  const struct {
    std::vector<std::pair<uint8_t, uint8_t>> keys;
    uint8_t answer;
  } cases[] = {
      {{{'x', 45}, {'n', 49}}, 'n'},
      {{{'N', 49}}, 'N'},
      {{{'s', 31}}, 's'},
      {{{0, kDel}}, 'S'},  // Del's scan code is the code of "S"
      {{{0, 115}}, 's'},   // Ctrl+Left
      {{{0, 110}}, 'n'},   // Alt+F7
      {{{0, 72}, {'S', 31}}, 'S'},
  };
  for (const auto& c : cases) {
    VirtualHost host;
    uint8_t answer = 0;
    RunAsProgram(host, [&] {
      for (const auto& [character, scan] : c.keys) PushKeystroke(character, scan);
      answer = WaitKeyFrom("sSnN");
      EXPECT_FALSE(KeyAvailable()) << "the keys before the answer are consumed";
    });
    EXPECT_EQ(answer, c.answer);
  }
}

TEST(KeyboardHelpers, OnlyTheFirstFiftyCharactersOfTheSetCanMatch) {
  // The "Z" is character 51 of the set, so it is swallowed and the dot that follows becomes the
  // answer.
  std::string set(50, '.');
  set += "Z";
  VirtualHost host;
  uint8_t answer = 0;
  RunAsProgram(host, [&] {
    PushKeystroke('Z', 44);
    PushKeystroke('.', 52);
    answer = WaitKeyFrom(ShortText(set));
  });
  EXPECT_EQ(answer, '.');
}

}  // namespace
