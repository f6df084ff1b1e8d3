// Tests of the data builder: the layout of the file it writes, the checks on bad art, and the
// game's own art in assets/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/data_builder/art_error.h"
#include "tools/data_builder/data_file.h"

namespace {

using namespace DataBuilder;
namespace fs = std::filesystem;

std::string Repeat(char character, int count) {
  return std::string(static_cast<std::size_t>(count), character);
}

// A complete, tiny set of art: every sprite as small as its slot allows, a 5x5 font whose only
// ink is a mark in 'A', and a 4x4 second font.
struct FixtureArt {
  std::map<std::string, std::string> files;

  FixtureArt() {
    files["palette.txt"] =
        "# test palette\n"
        "1 63 0 0\n"
        "5 1 2 3   # one entry\n"
        "16-18 0 0 0 10 20 30  # a ramp\n";
    const std::vector<std::pair<int, int>> sizes = {
        {2, 3}, {3, 2}, {4, 1}, {1, 4}, {2, 2}, {3, 3}, {8, 1}, {8, 2}, {120, 1}, {2, 1}, {320, 2}};
    for (int slot = 0; slot < SpriteSlot::kCount; ++slot) {
      const auto [width, height] = sizes[static_cast<std::size_t>(slot)];
      std::string text = "slot " + std::to_string(slot) + "\ncolour . 0\ncolour # " +
                         std::to_string(10 + slot) + "\ncolour b 5\npixels\n";
      for (int row = 0; row < height; ++row) {
        // The first pixel of each sprite is '#', so that its colour tells the slots apart; the
        // backdrop may not use colour 0.
        const char filler = slot == 10 ? 'b' : '.';
        text += (row == 0 ? "#" : std::string(1, filler)) + Repeat(filler, width - 1) + "\n";
      }
      files["sprites/slot" + std::to_string(slot) + ".txt"] = text;
    }
    files["fonts/small.txt"] = FontText(1, "05x05", 5, 5);
    files["fonts/large.txt"] = FontText(2, "04x04", 4, 4);
  }

  static std::string FontText(int slot, const std::string& tag, int width, int height) {
    std::string text =
        "slot " + std::to_string(slot) + "\nsize " + tag + "\ncolour . 0\ncolour # 7\n";
    for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
      text += "glyph " + std::to_string(code) + " " +
              (code == ' ' ? std::string("space") : std::string(1, static_cast<char>(code))) + "\n";
      for (int row = 0; row < height; ++row) {
        // 'A' has one pixel, in column 3 of row 1: the file must store it at 3 * height + 1.
        std::string line = Repeat('.', width);
        if (code == 'A' && row == 1) line[3] = '#';
        text += line + "\n";
      }
    }
    return text;
  }

  void Replace(const std::string& file, const std::string& from, const std::string& to) {
    std::string& text = files.at(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
  }

  // Writes the files into a fresh folder of the fixture's own (made by mkdtemp, so that tests
  // side by side under Node.js, which all have the same process id, never share one), removed
  // with the fixture.
  std::string Write() {
    const fs::path folder = written / ("art" + std::to_string(++writes));
    for (const auto& [name, text] : files) {
      fs::create_directories((folder / name).parent_path());
      std::ofstream(folder / name, std::ios::binary) << text;
    }
    return folder.string();
  }

  TempFolder written;
  int writes = 0;
};

int Word(const std::vector<uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

TEST(DataFileLayout, PiecesLieWhereTheGameReadsThem) {
  const GameArt art = LoadGameArt(FixtureArt().Write());
  const std::vector<uint8_t> bytes = BuildDataFile(art);

  // The palette at 41: entry 5 as written, 17 halfway up its ramp, unnamed entries black.
  EXPECT_EQ(bytes[ResourceFile::kPalettePosition + 5 * 3 + 0], 1);
  EXPECT_EQ(bytes[ResourceFile::kPalettePosition + 5 * 3 + 1], 2);
  EXPECT_EQ(bytes[ResourceFile::kPalettePosition + 5 * 3 + 2], 3);
  EXPECT_EQ(bytes[ResourceFile::kPalettePosition + 17 * 3 + 0], 5);
  EXPECT_EQ(bytes[ResourceFile::kPalettePosition + 17 * 3 + 1], 10);
  EXPECT_EQ(bytes[ResourceFile::kPalettePosition + 17 * 3 + 2], 15);
  EXPECT_EQ(bytes[ResourceFile::kPalettePosition + 18 * 3 + 2], 30);
  EXPECT_EQ(bytes[ResourceFile::kPalettePosition + 200 * 3], 0);

  // Eleven records chained from 809, each width * height + 9 bytes, in slot order.
  const std::vector<std::pair<int, int>> sizes = {{2, 3}, {3, 2}, {4, 1},   {1, 4}, {2, 2},  {3, 3},
                                                  {8, 1}, {8, 2}, {120, 1}, {2, 1}, {320, 2}};
  std::size_t position = ResourceFile::kFirstSpriteRecordPosition;
  for (int slot = 0; slot < SpriteSlot::kCount; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const auto [width, height] = sizes[static_cast<std::size_t>(slot)];
    EXPECT_EQ(Word(bytes, position), width);
    EXPECT_EQ(Word(bytes, position + 2), height);
    EXPECT_EQ(bytes[position + 4], 10 + slot);  // top-left pixel
    position += static_cast<std::size_t>(width * height + 9);
  }

  // The small font right behind the sprites: 36 header bytes, the tag, glyphs column by column.
  const std::size_t smallFont = position;
  EXPECT_EQ(bytes[smallFont + 36], 5);
  EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(smallFont) + 37,
                        bytes.begin() + static_cast<long>(smallFont) + 42),
            "05x05");
  const std::size_t glyphA = smallFont + 42 + ('A' - 32) * 25;
  EXPECT_EQ(bytes[glyphA + 3 * 5 + 1], 7);
  EXPECT_EQ(std::count(bytes.begin() + static_cast<long>(smallFont) + 42,
                       bytes.begin() + static_cast<long>(smallFont) + 42 + 93 * 25, 7),
            1);

  // The second font 2367 bytes on, of its own size, and the sounds filling the last 29500 bytes.
  const std::size_t largeFont = smallFont + 2367;
  EXPECT_EQ(bytes[largeFont + 36], 5);
  EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(largeFont) + 37,
                        bytes.begin() + static_cast<long>(largeFont) + 42),
            "04x04");
  EXPECT_EQ(bytes.size(), largeFont + 42 + 93 * 16 + 29500);
  EXPECT_EQ(bytes[bytes.size() - 29500 - 1], 0);  // the last glyph byte of the 4x4 font
}

TEST(Sounds, EachHasItsLengthStartsAndEndsSilentAndIsHeard) {
  const std::vector<SampleSound> samples = SynthesiseSamples();
  const std::vector<int> lengths = {10000, 8810, 7942, 2748};
  ASSERT_EQ(samples.size(), lengths.size());
  for (std::size_t index = 0; index < samples.size(); ++index) {
    const std::vector<uint8_t>& bytes = samples[index].bytes;
    SCOPED_TRACE(samples[index].name);
    ASSERT_EQ(static_cast<int>(bytes.size()), lengths[index]);
    EXPECT_EQ(bytes.front(), kSilentLevel);
    EXPECT_EQ(bytes.back(), kSilentLevel);
    // No click: over its first and last 20 bytes a sound rises from silence or falls back to it no
    // faster than a straight ramp to full loudness would.
    for (std::size_t i = 0; i < 20; ++i) {
      const int limit = static_cast<int>(127 * i / 20);
      EXPECT_LE(std::abs(bytes[i] - kSilentLevel), limit) << "byte " << i;
      EXPECT_LE(std::abs(bytes[bytes.size() - 1 - i] - kSilentLevel), limit)
          << "byte " << i << " from the end";
    }
    const auto [quietest, loudest] = std::minmax_element(bytes.begin(), bytes.end());
    EXPECT_LT(*quietest, kSilentLevel - 60);
    EXPECT_GT(*loudest, kSilentLevel + 60);
  }
}

struct BadArtCase {
  const char* description;
  const char* file;
  const char* from;
  const char* to;
  const char* expectedMessage;  // the whole message must contain it
};

TEST(BadArt, IsRejectedWithFileLineAndReason) {
  const std::vector<BadArtCase> cases = {
      {"ragged sprite row", "sprites/slot0.txt", "#.\n..\n", "#.\n...\n",
       "slot0.txt:7: row is 3 pixels long, the first row is 2"},
      {"unknown pixel character", "sprites/slot1.txt", "#..\n", "#.Z\n",
       "slot1.txt:6: unknown pixel character 'Z' in column 3"},
      {"cannon too wide", "sprites/slot2.txt", "#...\n", "#...................\n",
       "slot2.txt:6: slot 2 (cannon at rest) is 20x1: sprite too large, at most 18 pixels wide"},
      {"shot too tall", "sprites/slot6.txt", "#.......\n",
       "#.......\n........\n........\n........\n........\n........\n........\n........\n"
       "........\n........\n........\n........\n........\n........\n........\n........\n"
       "........\n........\n........\n",
       "slot6.txt:24: slot 6 (shot, frame 1) is 8x19: sprite too large, at most 18 rows high"},
      {"colour 0 in the backdrop", "sprites/slot10.txt", "#bbb", "#b.b",
       "slot10.txt:6: slot 10 (play screen backdrop) is 320x2: colour 0 is not allowed here, found "
       "in column 3"},
      {"palette intensity above 63", "palette.txt", "5 1 2 3", "5 1 64 3",
       "palette.txt:3: green 64 is outside 0 to 63"},
      {"palette entry named twice", "palette.txt", "5 1 2 3", "17 1 2 3",
       "palette.txt:4: colour 17 is already set on line 3"},
      {"glyph row too short", "fonts/small.txt", "glyph 33 !\n.....\n", "glyph 33 !\n....\n",
       "small.txt:12: row is 4 pixels long, the cell is 5 wide"},
      {"glyph missing", "fonts/large.txt", "glyph 124 |\n....\n....\n....\n....\n", "",
       "large.txt: wrong glyph count: 92 glyphs, expected 93"},
      {"glyph out of order", "fonts/small.txt", "glyph 66 B", "glyph 67 C",
       "small.txt:209: glyph 67 out of order, expected glyph 66"},
  };
  for (const BadArtCase& badCase : cases) {
    SCOPED_TRACE(badCase.description);
    FixtureArt fixture;
    fixture.Replace(badCase.file, badCase.from, badCase.to);
    const std::string folder = fixture.Write();
    try {
      LoadGameArt(folder);
      ADD_FAILURE() << "accepted";
    } catch (const ArtError& error) {
      EXPECT_NE(std::string(error.what()).find(badCase.expectedMessage), std::string::npos)
          << error.what();
    }
  }
}

TEST(BadArt, MissingSpriteSlotIsNamed) {
  FixtureArt fixture;
  fixture.files.erase("sprites/slot7.txt");
  EXPECT_THROW(
      {
        try {
          LoadGameArt(fixture.Write());
        } catch (const ArtError& error) {
          EXPECT_NE(std::string(error.what()).find("no sprite file for slot 7 (shot, frame 2)"),
                    std::string::npos)
              << error.what();
          throw;
        }
      },
      ArtError);
}

// The game's own art: it must build, and fit how the game draws it.
class GameAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { art_ = new GameArt(LoadGameArt(SPINDROPPER_ASSETS_DIR)); }
  static void TearDownTestSuite() { delete art_; }
  static const GameArt* art_;
};
const GameArt* GameAssets::art_ = nullptr;

TEST_F(GameAssets, BuildIntoTheLayoutTheGameReads) {
  const std::vector<uint8_t> bytes = BuildDataFile(*art_);
  std::size_t position = ResourceFile::kFirstSpriteRecordPosition;
  for (int slot = 0; slot < SpriteSlot::kCount; ++slot) {
    position += static_cast<std::size_t>(Word(bytes, position) * Word(bytes, position + 2) + 9);
  }
  EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(position) + 36,
                        bytes.begin() + static_cast<long>(position) + 42),
            "\x05"
            "05x05");
  EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(position) + 2367 + 36,
                        bytes.begin() + static_cast<long>(position) + 2367 + 42),
            "\x05"
            "20x20");
  EXPECT_EQ(bytes.size(), position + 2367 + 42 + 93 * 400 + 29500);
  for (std::size_t index = ResourceFile::kPalettePosition;
       index < ResourceFile::kPalettePosition + ResourceFile::kPaletteBytes; ++index) {
    ASSERT_LE(bytes[index], 63) << "palette byte " << index - ResourceFile::kPalettePosition;
  }
}

TEST_F(GameAssets, SpidersMeetTheirThreadAtColumnNine) {
  for (int slot : {0, 1}) {
    const SpriteArt& spider = art_->sprites[static_cast<std::size_t>(slot)];
    EXPECT_NE(spider.pixels[9], 0) << "slot " << slot;
  }
}

int TopRow(const FontArt& font, int code) {
  for (int row = 0; row < font.cellHeight; ++row) {
    for (int column = 0; column < font.cellWidth; ++column) {
      if (font.Pixel(code, column, row) != 0) return row;
    }
  }
  return font.cellHeight;
}

int BottomRow(const FontArt& font, int code) {
  for (int row = font.cellHeight - 1; row >= 0; --row) {
    for (int column = 0; column < font.cellWidth; ++column) {
      if (font.Pixel(code, column, row) != 0) return row;
    }
  }
  return -1;
}

// Accents are drawn AccentOffset rows higher over the next letter, and a comma after C the same
// distance lower under it: raised, an accent must end above every letter, capital or lower case;
// lowered, the cedilla must start no higher than the C's last row.
TEST_F(GameAssets, AccentsClearTheLettersAndTheCedillaHangsUnderTheC) {
  const std::vector<std::pair<const FontArt*, int>> fonts = {{&art_->smallFont, 2},
                                                             {&art_->largeFont, 4}};
  for (const auto& [font, accentOffset] : fonts) {
    SCOPED_TRACE(font->path);
    for (char accent : std::string("'^`{|")) {
      for (char letter : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
        EXPECT_LT(BottomRow(*font, accent) - accentOffset, TopRow(*font, letter))
            << accent << " over " << letter;
      }
    }
    EXPECT_GE(TopRow(*font, ',') + accentOffset, BottomRow(*font, 'C'));
    EXPECT_GE(TopRow(*font, ',') + accentOffset, BottomRow(*font, 'c'));
  }
}

bool SameGlyph(const FontArt& font, int first, int second) {
  for (int row = 0; row < font.cellHeight; ++row) {
    for (int column = 0; column < font.cellWidth; ++column) {
      if (font.Pixel(first, column, row) != font.Pixel(second, column, row)) return false;
    }
  }
  return true;
}

// The high-score table shows names as they were typed, Caps Lock on or off. In the small font the
// lower case is as tall as the capitals and ends on their bottom row, and no two letters are drawn
// alike (a lower-case letter may look like its own capital).
TEST_F(GameAssets, SmallFontLowerCaseIsAsTallAsTheCapitalsAndNoTwoLettersLookAlike) {
  const FontArt& font = art_->smallFont;
  const int capitalBottom = BottomRow(font, 'A');
  const int capitalHeight = capitalBottom - TopRow(font, 'A') + 1;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    EXPECT_EQ(BottomRow(font, letter), capitalBottom) << letter;
    EXPECT_GE(BottomRow(font, letter) - TopRow(font, letter) + 1, capitalHeight) << letter;
  }
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (std::size_t first = 0; first < letters.size(); ++first) {
    for (std::size_t second = first + 1; second < letters.size(); ++second) {
      if (second == first + 26) continue;
      EXPECT_FALSE(SameGlyph(font, letters[first], letters[second]))
          << letters[first] << " and " << letters[second];
    }
  }
}

}  // namespace
