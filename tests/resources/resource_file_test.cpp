/*
 * Checks how sprites, fonts, the palette and the game's sounds are read from a data file, at three
 * depths: single sprite records through an open handle, a whole load through LoadFile, and the
 * complete run of ExerciseDataFile with its exit code. The files are built in code from specs, so
 * what was loaded can be compared with the spec it came from. The first two kinds of test write
 * the file to a temporary folder and run a lambda as the program on a VirtualHost. LoadFile copies
 * the loaded blocks into a Snapshot while that program still runs, and the tests compare the
 * copies afterwards.
 */
#include "resources/resource_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/files.h"
#include "platform/services/heap.h"
#include "tests/resources/data_file_fixture.h"
#include "tests/resources/loader_exercise.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"
#include "text/fonts.h"

namespace {

Bytes Copy(std::span<const uint8_t> bytes) { return Bytes(bytes.begin(), bytes.end()); }

TEST(ReadSpriteRecordTest, ReadsEachRecordWholeIntoItsBlockAndStopsAtTheNext) {
  // A record is a 4-byte header, width times height pixels and 5 filler bytes. The two sprites
  // without pixels thus still take 9 bytes each, and a reader that skipped them would lose its
  // place for the last one.
  const std::vector<SpriteSpec> sprites = {
      MakeSprite(2, 3, [](int column, int row) { return uint8_t(10 + 2 * row + column); }),
      MakeSprite(0, 0, [](int, int) { return uint8_t(0); }),  // 9 bytes, the next follows at once
      MakeSprite(0, 5, [](int, int) { return uint8_t(0); }),
      MakeSprite(4, 1, [](int column, int) { return uint8_t(40 + column); }),
  };
  // Three bytes stand before the first record so that positions relative to the record and to the
  // file differ. The records take 15, 9, 9 and 13 bytes and so start at 3, 18, 27 and 36.
  Bytes file(3, 0x77);
  std::vector<int32_t> starts;
  for (const SpriteSpec& sprite : sprites) {
    starts.push_back(int32_t(file.size()));
    const Bytes record = SpriteRecord(sprite);
    file.insert(file.end(), record.begin(), record.end());
  }
  TempFolder folder;
  folder.Write("SPRITES.DAT", file);

  VirtualHost host;
  const int exitCode = RunAsProgram(
      host,
      [&] {
        FileHandle handle;
        FileBind(handle, "SPRITES.DAT");
        FileOpen(handle, 1);
        FileSeek(handle, 3);
        for (std::size_t index = 0; index < sprites.size(); ++index) {
          const SpriteSpec& spec = sprites[index];
          const int32_t freeBefore = HeapFreeTotal();
          Sprite sprite;
          const uint16_t length = ReadSpriteRecord(handle, sprite);
          const uint32_t pixels = uint32_t(spec.width) * spec.height;
          EXPECT_EQ(length, pixels + 9) << index;
          // The block is 5 bytes larger than the record: the 2 by 3 sprite has a record of 15
          // bytes and takes 20 from the heap.
          EXPECT_EQ(freeBefore - HeapFreeTotal(), int32_t(pixels + 14)) << index;
          // There is no seek between the records, so each read must leave the position exactly at
          // the next start.
          EXPECT_EQ(FilePosition(handle), starts[index] + int32_t(length)) << index;
          // Header, pixels and filler exactly as in the file.
          const Bytes record = SpriteRecord(spec);
          // Only the record part is compared; nothing is claimed about the last 5 bytes of the
          // block.
          EXPECT_EQ(Copy(SpriteBlock(sprite).first(length)), record) << index;
          EXPECT_EQ(SpriteWidth(sprite), spec.width);
          EXPECT_EQ(SpriteHeight(sprite), spec.height);
        }
        FileClose(handle);
        EXPECT_EQ(TakeIoError(), 0);
      },
      ProgramOptions{folder.Path()});
  EXPECT_EQ(exitCode, 0) << host.ConsoleText();
}

TEST(ReadSpriteRecordTest, ASpriteTooLargeForASixteenBitBlockIsRefused) {
  // 256 x 256 + 14 bytes would wrap to a 14-byte block.
  Bytes file = {0x00, 0x01, 0x00, 0x01};
  // All 65536 pixels and the filler are there, so the refusal comes from the size and not from a
  // file that ends early.
  file.resize(file.size() + 65536 + 5, 3);
  TempFolder folder;
  folder.Write("BIG.DAT", file);
  VirtualHost host;
  EXPECT_EQ(RunAsProgram(
                host,
                [&] {
                  FileHandle handle;
                  FileBind(handle, "BIG.DAT");
                  FileOpen(handle, 1);
                  const int32_t freeBefore = HeapFreeTotal();
                  Sprite sprite;
                  // A refusal returns 0, leaves the block null, takes nothing from the heap and
                  // raises no read error. The program goes on and ends with 0, so a caller learns
                  // of it only from the result.
                  EXPECT_EQ(ReadSpriteRecord(handle, sprite), 0);
                  EXPECT_TRUE(sprite.block.IsNull());
                  EXPECT_EQ(HeapFreeTotal(), freeBefore);
                  EXPECT_EQ(TakeIoError(), 0);
                },
                ProgramOptions{folder.Path()}),
            0);
}

// What a load of a whole data file gives, copied out of the emulated memory.
struct Snapshot {
  // The defaulted comparison covers all the fields, so one EXPECT_EQ of two snapshots compares
  // everything a load gives.
  Bytes palette;
  std::vector<Bytes> sprites;  // each block's record part
  Bytes firstFont;
  Bytes secondFont;
  Bytes gameOverSample;
  Bytes shotSample;
  bool operator==(const Snapshot&) const = default;
};

// Runs a whole load and returns copies of its blocks. A caller that passes exitCode takes over the
// check of it; without the pointer, a code other than 0 fails the test here. If the program ends
// during the load, the snapshot stays empty.
Snapshot LoadFile(const Bytes& file, int* exitCode = nullptr, std::string* console = nullptr) {
  TempFolder folder;
  folder.Write("SPINDRP.DAT", file);
  VirtualHost host;
  Snapshot snapshot;
  const int code = RunAsProgram(
      host,
      [&] {
        const LoadedResources loaded = LoadResourcesIntoNewBlocks([] { ExitProgram(1); });
        snapshot.palette = Copy(loaded.palette);
        for (const Sprite& sprite : loaded.sprites) {
          // Leaves out the 5 bytes by which a block exceeds its record, so that the copy compares
          // directly with SpriteRecord.
          snapshot.sprites.push_back(
              Copy(SpriteBlock(sprite).first(std::size_t(SpriteBlock(sprite).size() - 5))));
        }
        snapshot.firstFont = Copy(GlyphBlock(1));
        snapshot.secondFont = Copy(GlyphBlock(2));
        snapshot.gameOverSample = Copy(MemoryBytes(loaded.gameOverSample, 7942));
        snapshot.shotSample = Copy(MemoryBytes(loaded.shotSample, 2748));
      },
      ProgramOptions{folder.Path()});
  if (exitCode) *exitCode = code;
  if (console) *console = host.ConsoleText();
  EXPECT_TRUE(exitCode || code == 0) << host.ConsoleText();
  return snapshot;
}

TEST(DataFileTest, EveryPieceIsFoundWhereTheLayoutPutsIt) {
  const DataFileSpec spec = DefaultDataFile();
  const Snapshot loaded = LoadFile(DataFileBytes(spec));
  EXPECT_EQ(loaded.palette, spec.palette);
  // An assertion and not an expectation, because the loop below indexes all 11 slots.
  ASSERT_EQ(loaded.sprites.size(), 11u);
  for (std::size_t slot = 0; slot < 11; ++slot) {
    EXPECT_EQ(loaded.sprites[slot], SpriteRecord(spec.sprites[slot])) << slot;
  }
  const Bytes first = FontRecord(spec.firstFont);
  // The glyph block holds the font record without its first 42 bytes.
  EXPECT_EQ(loaded.firstFont, Bytes(first.begin() + 42, first.end()));
  const Bytes second = FontRecord(spec.secondFont);
  EXPECT_EQ(loaded.secondFont, Bytes(second.begin() + 42, second.end()));
  // The two sounds are the end of the file: 7942 bytes for the game-over sound, then 2748 for the
  // shot, 10690 together.
  EXPECT_EQ(loaded.gameOverSample,
            Bytes(spec.sampleArea.end() - 10690, spec.sampleArea.end() - 2748));
  EXPECT_EQ(loaded.shotSample, Bytes(spec.sampleArea.end() - 2748, spec.sampleArea.end()));
  EXPECT_EQ(FontSlotAt(1).accentOffset, 2);
  EXPECT_EQ(FontSlotAt(2).accentOffset, 4);
}

TEST(DataFileTest, BytesThatNothingReadsChangeNothing) {
  const DataFileSpec base = DefaultDataFile();
  const Snapshot expected = LoadFile(DataFileBytes(base));

  DataFileSpec front = base;
  front.front.fill(0xFF);
  EXPECT_EQ(LoadFile(DataFileBytes(front)), expected) << "bytes 0 to 40";

  DataFileSpec gap = base;
  // The longer gap moves the sample area 12345 bytes further from the start. The sounds still load
  // the same because they are found from the end of the file.
  gap.gap.assign(12345, 0x42);
  EXPECT_EQ(LoadFile(DataFileBytes(gap)), expected) << "bytes before the sample area";

  DataFileSpec filler = base;
  for (SpriteSpec& sprite : filler.sprites) sprite.filler.fill(0);
  Snapshot withOtherFiller = LoadFile(DataFileBytes(filler));
  for (std::size_t slot = 0; slot < 11; ++slot) {
    // Filler bytes are loaded into the block with the rest of the record, so here the snapshots do
    // differ in the last 5 bytes of each sprite. The comparison stops before them.
    EXPECT_EQ(Bytes(withOtherFiller.sprites[slot].begin(), withOtherFiller.sprites[slot].end() - 5),
              Bytes(expected.sprites[slot].begin(), expected.sprites[slot].end() - 5));
  }
}

TEST(DataFileTest, TheSecondFontMayHaveAnyOfTheNineSizes) {
  const DataFileSpec base = DefaultDataFile();
  const Snapshot expected = LoadFile(DataFileBytes(base));
  for (const char* tag :
       {"04x04", "05x05", "08x08", "08x10", "10x10", "13x13", "16x16", "18x18", "20x20"}) {
    DataFileSpec spec = base;
    // Another size changes the length of the second font's record and so the offset of all that
    // follows it. The sprites and the first font must stay as they were, and the sounds too,
    // counted from the end.
    spec.secondFont = FontOfSize(tag);
    const Snapshot loaded = LoadFile(DataFileBytes(spec));
    EXPECT_EQ(loaded.sprites, expected.sprites) << tag;
    EXPECT_EQ(loaded.firstFont, expected.firstFont) << tag;
    EXPECT_EQ(loaded.gameOverSample, expected.gameOverSample) << tag;
    EXPECT_EQ(loaded.shotSample, expected.shotSample) << tag;
    const Bytes second = FontRecord(spec.secondFont);
    EXPECT_EQ(loaded.secondFont, Bytes(second.begin() + 42, second.end())) << tag;
  }
}

TEST(DataFileTest, ASpriteRecordCutShortIsReportedByTheFontLoader) {
  // The sprites' read error stays pending; the font loader takes it and stops.
  Bytes file = DataFileBytes(DefaultDataFile());
  // The sprite records begin at offset 809, so 20 bytes of them are left.
  file.resize(809 + 20);
  int exitCode = 0;
  std::string console;
  LoadFile(file, &exitCode, &console);
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(console.find(" Erro ao carregar as fontes - Erro #F100 - QRX. "), std::string::npos);
}

}  // namespace

namespace {

// The fuzzer's run over files made in code: whole ones must load, draw, play their four sounds as
// the file holds them and give every heap byte back; damaged ones must end the program in one of
// its defined ways.
TEST(LoaderExerciseTest, WholeAndDamagedFilesHaveDefinedOutcomes) {
  // Each spec below changes the default file in one respect, so that a case's exit code can be put
  // down to that change.
  const DataFileSpec base = DefaultDataFile();
  const Bytes whole = DataFileBytes(base);
  DataFileSpec wide = base;
  // A width of 300 needs both bytes of the header's width field.
  wide.sprites[4] = MakeSprite(300, 2, [](int column, int) { return uint8_t(column); });
  wide.sprites[5] = MakeSprite(0, 0, [](int, int) { return uint8_t(0); });
  DataFileSpec largest = base;
  // 256 times 255 is 65280 pixels, and with the 14 further bytes the block has 65294, which still
  // fits in 16 bits. One more row, as in tooLarge, gives 65550 and does not.
  largest.sprites[0] =
      MakeSprite(256, 255, [](int column, int row) { return uint8_t(column ^ row); });
  DataFileSpec tooLarge = base;
  tooLarge.sprites[0] = MakeSprite(256, 256, [](int, int) { return uint8_t(1); });
  DataFileSpec badTag = base;
  // Differs from a valid tag only in the capital X, so the tags must be matched with their case.
  badTag.secondFont.tag = "05X05";
  // Shorter than the game's two sounds, which are found from the end.
  DataFileSpec noSounds = base;
  // The smallest font keeps the file below 10690 bytes once the sample area is gone.
  noSounds.secondFont = FontOfSize("04x04");
  noSounds.sampleArea.clear();
  // The game's two sounds, but no room before them for the title's: its first read ends the
  // program with 100.
  DataFileSpec noTitleSounds = base;
  noTitleSounds.sampleArea.erase(noTitleSounds.sampleArea.begin(),
                                 noTitleSounds.sampleArea.end() - 10690);

  const struct {
    const char* name;
    Bytes file;
    int exitCode;
  } cases[] = {
      {"whole", whole, 0},
      {"a wide sprite and an empty one", DataFileBytes(wide), 0},
      {"the largest sprite a block holds", DataFileBytes(largest), 0},
      {"a sprite too large for a block", DataFileBytes(tooLarge), 203},
      {"a bad size tag", DataFileBytes(badTag), 1},
      {"empty", {}, 1},
      {"cut inside the palette", Bytes(whole.begin(), whole.begin() + 500), 1},
      {"cut inside the sprites", Bytes(whole.begin(), whole.begin() + 812), 1},
      {"no room for the sounds", DataFileBytes(noSounds), 1},
      {"no room for the title's sounds", DataFileBytes(noTitleSounds), 100},
  };
  for (const auto& c : cases) {
    const ExerciseOutcome outcome = ExerciseDataFile(c.file);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << "\n" << outcome.console;
    EXPECT_TRUE(ExerciseIsSound(outcome)) << c.name;
    // In these cases the title's reads go through exactly when the program ends with 0. The case
    // that ends with 100 has loaded the game's sounds but stops at the title's first read.
    EXPECT_EQ(outcome.titleSamplesRead, c.exitCode == 0) << c.name;
    if (c.exitCode == 0) {
      // ExerciseIsSound accepts a run that ended early without a restored heap, so the complete
      // runs are held to the stricter condition here.
      EXPECT_TRUE(outcome.loaded && outcome.heapRestored && outcome.samplesIntact) << c.name;
    }
  }
}

}  // namespace
