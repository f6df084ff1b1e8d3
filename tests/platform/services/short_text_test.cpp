/*
 * Checks the length-limited text type and its way to the console: UTF-8 literals become one code
 * page 850 byte per character, and Utf8 and the console turn them back. Text that does not fit is
 * cut, never an error.
 */
#include "platform/services/short_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/services/console.h"
#include "tests/support/program_fixture.h"

namespace {

std::vector<uint8_t> BytesOf(const ShortText& text) {
  return {text.Bytes().begin(), text.Bytes().end()};
}

TEST(TwoDigitText, PutsOneZeroInFrontOfASingleDigit) {
  const struct {
    uint16_t number;
    const char* text;
  } cases[] = {{0, "00"}, {7, "07"}, {12, "12"}, {123, "123"}, {65535, "65535"}};
  // The width is a minimum, so 123 keeps its three digits.
  for (const auto& c : cases) EXPECT_EQ(TwoDigitText(c.number).Utf8(), c.text) << c.number;
}

TEST(ShortText, LiteralsAreStoredInCodePage850) {
  // The two UTF-8 bytes of the accented letter become the single byte 0xC6.
  EXPECT_EQ(BytesOf(ShortText("não")), (std::vector<uint8_t>{'n', 0xC6, 'o'}));
  EXPECT_EQ(BytesOf(ShortText("Memória vídeo está")),
            (std::vector<uint8_t>{'M', 'e', 'm', 0xA2, 'r', 'i', 'a', ' ', 'v', 0xA1, 'd', 'e', 'o',
                                  ' ', 'e', 's', 't', 0xA0}));
  // A character the code page lacks, and a malformed byte, each become one '?'.
  EXPECT_EQ(ShortText("a€b\xFF").Utf8(), "a?b?");
  EXPECT_EQ(ShortText("Seu vídeo não").Utf8(), "Seu vídeo não");
}

TEST(ShortText, StoringIntoASmallerTextKeepsItsFirstCharacters) {
  const BasicShortText<10> name = ShortText("ABCDEFGHIJKL");
  EXPECT_EQ(name.Utf8(), "ABCDEFGHIJ");
  BasicShortText<10> typed = name;
  typed.Append('Z');
  EXPECT_EQ(typed.Length(), 10u);

  ShortText full;
  // The last 45 of the 300 appends are dropped without a trace.
  for (int i = 0; i < 300; ++i) full.Append('x');
  EXPECT_EQ(full.Length(), 255u);
  EXPECT_EQ(("TEMPO: " + TwoDigitText(5)).Utf8(), "TEMPO: 05");
}

TEST(ShortText, EraseRemovesOneCharacterAndIgnoresPositionsPastTheEnd) {
  ShortText text("ABC");
  text.Erase(5);
  EXPECT_EQ(text.Utf8(), "ABC");
  // Positions count from 0, so this removes the B.
  text.Erase(1);
  EXPECT_EQ(text.Utf8(), "AC");
}

TEST(Console, WritesCodePage850AsUtf8AndEndsLinesWithCarriageReturnAndLineFeed) {
  VirtualHost host;
  RunAsProgram(host, [] {
    ConsoleWrite(ShortText(" Memória restante : "));
    // The console puts nothing between writes, so -42 and 589824 run together as -42589824.
    ConsoleWrite(int32_t{-42});
    ConsoleWrite(int32_t{589824});
    ConsoleEndLine();
  });
  EXPECT_EQ(host.ConsoleText(), " Memória restante : -42589824\r\n");
}

}  // namespace
