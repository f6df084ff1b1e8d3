/*
 * Checks when a program's ending goes into a message box and what text the box would get.
 * ShowsStopInMessageBox runs over a table of endings built by Ending, and StopMessageText is then
 * tried alone on raw console text.
 */
#include "app/desktop/stop_message.h"

#include <gtest/gtest.h>

namespace {

// The exit code is 1 in each case and returned keeps its default, so the results can differ only
// by the way out, the keyboard flag, the text and the terminal.
ProgramEnding Ending(ProgramExit::Way way, bool keyboardAsked, std::string screenText) {
  ProgramEnding ending;
  ending.exit = ProgramExit{1, way};
  ending.keyboardAsked = keyboardAsked;
  ending.screenText = std::move(screenText);
  return ending;
}

TEST(StopMessage, ShownOnlyForAStopWhereNoTerminalShowsIt) {
  using Way = ProgramExit::Way;
  const std::string report = "\r\n Erro ao ler o arquivo SPINDRP.DAT. \r\n\r\n";
  const struct {
    const char* what;
    bool terminal;
    ProgramEnding ending;
    bool shown;
  } cases[] = {
      {"read error from a menu", false, Ending(Way::kExitProgram, false, report), true},
      {"read error in a terminal", true, Ending(Way::kExitProgram, false, report), false},
      {"runtime error in play", false, Ending(Way::kAutomaticStop, true, "Runtime error 100"),
       true},
      {"the player's quit", false, Ending(Way::kExitProgram, true, "\r\n Obrigado \r\n"), false},
      {"the break key", false, Ending(Way::kBreakKey, false, "^C\r\n"), false},
      {"a stop with nothing on the screen", false, Ending(Way::kExitProgram, false, "\r\n  \r\n"),
       false},
  };
  // With text and no terminal, the keyboard flag decides for kExitProgram, while kAutomaticStop
  // shows the box even when the flag is set.
  for (const auto& c : cases) {
    EXPECT_EQ(ShowsStopInMessageBox(c.terminal, c.ending), c.shown) << c.what;
  }
  ProgramEnding returned;
  returned.returned = true;
  returned.screenText = "text";
  EXPECT_FALSE(ShowsStopInMessageBox(false, returned));
}

TEST(StopMessage, TheConsoleLinesWithoutTheEmptyOnesAround) {
  EXPECT_EQ(
      StopMessageText("\r\n Erro ao ler o arquivo SPINDRP.DAT. \r\n existe. \r\n"
                      "   ***  Spindropper developers  *** \r\n\r\n\r\n"),
      " Erro ao ler o arquivo SPINDRP.DAT. \n existe. \n   ***  Spindropper developers  *** ");
  // A last line of one space, with no line end after it, counts as empty too.
  EXPECT_EQ(StopMessageText("\r\n Seu vídeo não suporta modo VGA. \r\n "),
            " Seu vídeo não suporta modo VGA. ");
  // Only the outer empty lines go; one between two texts stays.
  EXPECT_EQ(StopMessageText("one\r\n\r\ntwo"), "one\n\ntwo");
  EXPECT_EQ(StopMessageText(""), "");
}

}  // namespace
