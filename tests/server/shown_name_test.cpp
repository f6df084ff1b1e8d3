// Names as the high-score table shows them: the game's way of writing accents, read as the
// letters the screen draws.

#include "server/shown_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Shown(const std::string& typed) {
  return ShownName(std::vector<uint8_t>(typed.begin(), typed.end()));
}

TEST(ShownName, AccentsCedillasAndPaddingAsTheScreenShowsThem) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"ANA       ", "ANA"},
      {"          ", ""},
      {"  BIA     ", "  BIA"},
      {"JO{AO     ", "JOÃO"},
      {"VOC^E     ", "VOCÊ"},
      {"JOS'E     ", "JOSÉ"},
      {"`A        ", "À"},
      {"|U        ", "Ü"},
      {"GON,CALO  ", "GON,CALO"},  // a comma after N is a comma
      {"GONC,ALO  ", "GONÇALO"},
      {"c,a       ", "ça"},
      {"{X        ", "X\xCC\x83"},          // no X with a tilde: X and the combining tilde
      {"'^A       ", "A\xCC\x81\xCC\x82"},  // two accents over one letter
      {"C',       ", "C,\xCC\x81"},         // an accent between C and comma: no cedilla
      {"ANA^      ", "ANA^"},               // an accent at the end stands alone, raised
      {"AN{       ", "AN\xCB\x9C"},
      {"A\x01Z      ", "A\xEF\xBF\xBDZ"},  // a control code: no glyph
      {"\x87\xA0    ", "çá"},              // code page 850 letters typed as they are
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.typed), c.shown) << c.typed;
}

}  // namespace
