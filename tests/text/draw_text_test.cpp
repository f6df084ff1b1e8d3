#include "text/draw_text.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/resources/data_file_fixture.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"
#include "text/fonts.h"

namespace {

constexpr uint8_t kBackground = 0xEE;

// Two 5x5 fonts, both with accent offset 2. Slot 1, the "code" font: every glyph is a
// checkerboard whose set pixels hold the glyph's own code, so the top-left pixel of a cell tells
// which character was drawn there. Slot 3, the "place" font: every glyph's pixel (column, row)
// holds 1 + 5 * row + column, so a page pixel tells which glyph row landed on it.
class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bytes file = FontRecord(FontOfSize("05x05", [](int code, int column, int row) {
      return uint8_t((column + row) % 2 == 0 ? code : 0);
    }));
    const Bytes place = FontRecord(FontOfSize(
        "05x05", [](int, int column, int row) { return uint8_t(1 + 5 * row + column); }));
    file.insert(file.end(), place.begin(), place.end());
    folder.Write("FONTS.DAT", file);
    pageBytes.fill(kBackground);
  }

  // Loads the fonts and runs the drawing as the program.
  void Draw(const std::function<void()>& body) {
    const int exitCode = RunAsProgram(
        host,
        [&] {
          ResetFontSlots();
          LoadFont(1, "FONTS.DAT", 0, 2);
          LoadFont(3, "FONTS.DAT", 2367, 2);
          body();
        },
        ProgramOptions{folder.Path()});
    ASSERT_EQ(exitCode, 0) << host.ConsoleText();
  }

  void Text(int16_t x, int16_t y, const ShortText& text, uint8_t slot = 1, int16_t spacing = 1,
            uint8_t opaque = 0, uint8_t colour = 0) {
    Draw([&] { DrawText(x, y, text, slot, page, spacing, opaque, colour); });
  }

  uint8_t At(int column, int row) const {
    return pageBytes[std::size_t(row) * 320 + std::size_t(column)];
  }
  int Written() const {
    int count = 0;
    for (uint8_t byte : pageBytes) count += byte != kBackground;
    return count;
  }

  TempFolder folder;
  VirtualHost host;
  std::array<uint8_t, kPageBytes> pageBytes{};
  Page page{pageBytes};
};

// A 5x5 checkerboard has 13 set pixels.
constexpr int kCellPixels = 13;

ShortText Raw(std::vector<uint8_t> bytes) { return ShortText::FromBytes(bytes); }

TEST_F(DrawTextTest, AnAccentIsRaisedInTheCellOfTheLetterAfterIt) {
  Text(10, 20, "VOC^EX");
  EXPECT_EQ(At(10, 20), 'V');
  EXPECT_EQ(At(16, 20), 'O');
  EXPECT_EQ(At(22, 20), 'C');
  EXPECT_EQ(At(28, 18), '^');  // two rows up, in the cell of the E
  EXPECT_EQ(At(28, 20), 'E');
  // "VOC^E" moved the pen 4 cells, not 5.
  EXPECT_EQ(At(34, 20), 'X');
  // The accent's two raised rows show (3 + 2 pixels); the E covers the rest of it.
  EXPECT_EQ(Written(), 5 * kCellPixels + 5);
}

TEST_F(DrawTextTest, ACommaAfterCIsACedillaUnderIt) {
  Text(0, 50, "POSIC,{AOX");
  EXPECT_EQ(At(24, 50), 'C');
  EXPECT_EQ(At(24, 52), ',');  // in the C's cell, two rows lower, over the C
  EXPECT_EQ(At(24, 56), ',');
  EXPECT_EQ(At(30, 48), '{');
  EXPECT_EQ(At(30, 50), 'A');
  EXPECT_EQ(At(36, 50), 'O');
  // "POSIC,{AO" moved the pen 7 cells.
  EXPECT_EQ(At(42, 50), 'X');
}

TEST_F(DrawTextTest, OnlyACommaRightAfterCOrCIsACedilla) {
  const struct {
    const char* text;
    int commaX, commaY;
  } cases[] = {
      {"A,", 6, 50},
      {"c,", 0, 52},
      {"C^,", 6, 50},  // the accent stands between: a comma of its own, in the accent's cell
      {"C,,", 6, 50},  // the second comma follows a comma
  };
  for (const auto& c : cases) {
    SetUp();
    Text(0, 50, c.text);
    EXPECT_EQ(At(c.commaX, c.commaY), ',') << c.text;
    EXPECT_EQ(At(c.commaX, c.commaY + 4), ',') << c.text;
  }
}

TEST_F(DrawTextTest, CodesWithoutAGlyphTakeAnEmptyCell) {
  for (const uint8_t opaque : {0, 1}) {
    SetUp();
    Text(0, 10, Raw({'A', 31, 'B', 125, 0, 255, 'C'}), 1, 1, opaque);
    EXPECT_EQ(At(0, 10), 'A');
    EXPECT_EQ(At(12, 10), 'B');
    EXPECT_EQ(At(36, 10), 'C');
    EXPECT_EQ(Written(), 3 * (opaque ? 25 : kCellPixels)) << int(opaque);
  }
}

TEST_F(DrawTextTest, RowsOffThePageAreLeftOut) {
  const struct {
    const char* name;
    int16_t y;
    const char* text;
    int written;
    int firstPageRow, firstGlyphRow;
  } cases[] = {
      {"y = 200 draws nothing", 200, "A", 0, 0, 0},
      {"y = 199: the top row only", 199, "A", 5, 199, 0},
      {"y = accentOffset - height: the last two rows", -3, "A", 10, 0, 3},
      {"y one higher draws nothing", -4, "A", 0, 0, 0},
      {"an accent at y = 1 loses its top row", 1, "^", 20, 0, 1},
  };
  for (const auto& c : cases) {
    SetUp();
    Text(0, c.y, c.text, 3);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written(), c.written);
    if (c.written > 0) {
      EXPECT_EQ(At(0, c.firstPageRow), 1 + 5 * c.firstGlyphRow);
      EXPECT_EQ(At(4, c.firstPageRow), 1 + 5 * c.firstGlyphRow + 4);
    }
  }
}

TEST_F(DrawTextTest, TheTextStopsOnceThePenHasPassedTheRightEdge) {
  // B crosses column 319 and is drawn up to it; the pen then stands at 322 and neither the accent
  // nor D is drawn.
  Text(310, 20, "AB^D");
  EXPECT_EQ(At(310, 20), 'A');
  EXPECT_EQ(At(316, 20), 'B');
  EXPECT_EQ(At(318, 20), 'B');
  EXPECT_EQ(Written(), kCellPixels + 10);
}

TEST_F(DrawTextTest, ColumnsLeftOfThePageAreSkippedWhileThePenAdvances) {
  Text(-8, 20, "ABC");
  // A lies wholly left of the page; B's columns 2 to 4 show in page columns 0 to 2.
  EXPECT_EQ(At(0, 20), 'B');
  EXPECT_EQ(At(4, 20), 'C');
  EXPECT_EQ(Written(), 8 + kCellPixels);
}

TEST_F(DrawTextTest, SpacingOfMinusTheWidthDrawsEveryCharacterInOneCell) {
  Text(40, 20, "ABC", 1, -5);
  EXPECT_EQ(At(40, 20), 'C');
  EXPECT_EQ(Written(), kCellPixels);
}

TEST_F(DrawTextTest, TransparentLeavesTheBackgroundAndOpaqueWritesTheColourOffset) {
  Text(0, 0, "A", 1, 1, 0, 3);
  EXPECT_EQ(At(0, 0), 'A' + 3);
  EXPECT_EQ(At(1, 0), kBackground);
  SetUp();
  Text(0, 0, "A", 1, 1, 1, 3);
  EXPECT_EQ(At(0, 0), 'A' + 3);
  EXPECT_EQ(At(1, 0), 3);
  // Only an opaque value of exactly 1 selects the opaque draw.
  SetUp();
  Text(0, 0, "A", 1, 1, 2, 3);
  EXPECT_EQ(At(1, 0), kBackground);
}

TEST_F(DrawTextTest, NothingIsDrawnWithAnEmptyTextOrASlotWithoutAFont) {
  Draw([&] {
    DrawText(0, 0, "", 1, page, 1, 0, 0);
    for (const uint8_t slot : {0, 2, 4, 5, 255}) DrawText(0, 0, "ABC", slot, page, 1, 1, 0);
    // A released slot is empty, not a slot whose glyphs are gone.
    FreeFont(3);
    DrawText(0, 0, "ABC", 3, page, 1, 1, 0);
    ResetFontSlots();
    DrawText(0, 0, "ABC", 1, page, 1, 1, 0);
  });
  EXPECT_EQ(Written(), 0);
}

TEST(DrawGlyphTest, ColourOffsetsWrapAtAByteAndGlyphsAreColumnByColumn) {
  std::array<uint8_t, kPageBytes> pageBytes{};
  pageBytes.fill(kBackground);
  Page page{pageBytes};
  // Two columns of three rows: column 0 is 250, 0, 1; column 1 is 2, 3, 4.
  const std::array<uint8_t, 6> glyph{250, 0, 1, 2, 3, 4};
  DrawGlyph(0, 0, glyph, page, 2, 3, 6, 12);
  EXPECT_EQ(pageBytes[0], 6);  // 250 + 12 wraps to 6
  EXPECT_EQ(pageBytes[320], kBackground);
  EXPECT_EQ(pageBytes[640], 13);
  EXPECT_EQ(pageBytes[1], 14);
  EXPECT_EQ(pageBytes[641], 16);
  DrawGlyphOpaque(0, 0, glyph, page, 2, 3, 6, 12);
  EXPECT_EQ(pageBytes[320], 12);

  // A glyph shorter than its cell is not read at all.
  pageBytes.fill(kBackground);
  DrawGlyphOpaque(0, 0, std::span<const uint8_t>(glyph).first(5), page, 2, 3, 6, 12);
  DrawGlyphOpaque(0, 0, glyph, page, 2, 3, 5, 12);
  for (uint8_t byte : pageBytes) ASSERT_EQ(byte, kBackground);
}

}  // namespace
