/*
 * Checks font loading by running LoadFont as a program would, on a virtual host whose data folder
 * holds a FONTS.DAT built for the test. A test writes one or more records, loads them into slots,
 * then compares the slot's fields, its glyph block and the drop in free heap with what the record
 * calls for. The slots are state shared between runs, so a run clears them first, and they are
 * still read after the program has ended. Failed loads are judged by what the stop leaves behind:
 * exit code, message, tones, display mode and heap.
 */
#include "text/fonts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "platform/services/files.h"
#include "platform/services/heap.h"
#include "platform/services/host_files.h"
#include "tests/resources/data_file_fixture.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

const char* const kFontError = " Erro ao carregar as fontes - Erro #F100 - QRX. \r\n";

// Whether the window was still open when the program ended, before the machine shut down.
VirtualHost* endingHost = nullptr;
bool displayOpenAtExit = false;
// An exit procedure takes no arguments, so the host to ask comes through endingHost, which has to
// be set before the program ends.
void RecordDisplayAtExit() { displayOpenAtExit = endingHost->DisplayIsOpen(); }

class FontsTest : public ::testing::Test {
 protected:
  int Run(const std::function<void()>& body) {
    return RunAsProgram(
        host,
        [&] {
          // Without this a slot filled by an earlier Run in the same test would still count as
          // loaded, as in the loop over the nine sizes or the two runs with slots 7 and 0.
          ResetFontSlots();
          body();
        },
        ProgramOptions{folder.Path()});
  }

  // The glyph block as it lies in a record.
  static Bytes GlyphsOf(const Bytes& record) { return Bytes(record.begin() + 42, record.end()); }
  static Bytes Loaded(uint8_t slot) {
    const auto block = GlyphBlock(slot);
    return Bytes(block.begin(), block.end());
  }

  TempFolder folder;
  VirtualHost host;
};

// Gives each pixel a value built from its place, modulo 256: with seed 0, 'A' (65) at column 2,
// row 1 holds 195 + 10 + 1 = 206. Column and row weigh differently, so swapped axes show up, and
// another seed shifts every byte, which tells two fonts of one size apart.
FontSpec Numbered(const std::string& tag, int seed) {
  return FontOfSize(tag, [seed](int code, int column, int row) {
    return uint8_t(seed + code * 3 + column * 5 + row);
  });
}

TEST_F(FontsTest, LoadsTheRecordAtItsPositionIntoTheSlot) {
  FontSpec font = Numbered("05x05", 0);
  // Ascending header bytes make a header read from the wrong offset differ from the one written.
  for (std::size_t at = 0; at < font.header.size(); ++at) font.header[at] = uint8_t(200 + at);
  const Bytes record = FontRecord(font);
  // Seven filler bytes put the record's first byte at offset 7, the position passed to LoadFont.
  Bytes file(7, 0x55);
  file.insert(file.end(), record.begin(), record.end());
  folder.Write("FONTS.DAT", file);
  // A read-only data file loads: the loader only reads it.
  std::filesystem::permissions(folder / "FONTS.DAT", std::filesystem::perms::owner_read);

  int32_t usedBytes = 0;
  EXPECT_EQ(Run([&] {
              const int32_t before = HeapFreeTotal();
              LoadFont(1, "FONTS.DAT", 7, 2);
              usedBytes = before - HeapFreeTotal();
            }),
            0);
  const FontSlot& slot = FontSlotAt(1);
  EXPECT_TRUE(slot.loaded);
  EXPECT_EQ(slot.tag, ShortText("05x05"));
  EXPECT_EQ(slot.width, 5);
  EXPECT_EQ(slot.height, 5);
  EXPECT_EQ(slot.glyphBytes, 25);
  EXPECT_EQ(slot.accentOffset, 2);
  EXPECT_EQ(slot.header, font.header);
  // 42 bytes of header, tag length and tag, then 93 glyphs of 25 bytes: 42 + 2325 = 2367. Only the
  // 2325 glyph bytes stay on the heap.
  EXPECT_EQ(record.size(), 2367u);
  EXPECT_EQ(usedBytes, 2325);
  EXPECT_EQ(Loaded(1), GlyphsOf(record));
}

// The block size is 93 * width * height, so 08x10 needs 93 * 80 = 7440 bytes.
TEST_F(FontsTest, EveryOneOfTheNineSizesLoadsItsWholeGlyphBlock) {
  const struct {
    const char* tag;
    int width, height;
    int32_t blockBytes;
  } sizes[] = {
      {"04x04", 4, 4, 1488},    {"05x05", 5, 5, 2325},    {"08x08", 8, 8, 5952},
      {"08x10", 8, 10, 7440},   {"10x10", 10, 10, 9300},  {"13x13", 13, 13, 15717},
      {"16x16", 16, 16, 23808}, {"18x18", 18, 18, 30132}, {"20x20", 20, 20, 37200},
  };
  for (const auto& size : sizes) {
    const Bytes record = FontRecord(Numbered(size.tag, 1));
    folder.Write("FONTS.DAT", record);
    int32_t usedBytes = 0;
    // A position of 0 or below reads the record from the file's first byte.
    EXPECT_EQ(Run([&] {
                const int32_t before = HeapFreeTotal();
                LoadFont(2, "FONTS.DAT", -5, 4);
                usedBytes = before - HeapFreeTotal();
              }),
              0)
        << size.tag;
    const FontSlot& slot = FontSlotAt(2);
    EXPECT_EQ(slot.width, size.width) << size.tag;
    EXPECT_EQ(slot.height, size.height) << size.tag;
    EXPECT_EQ(usedBytes, size.blockBytes) << size.tag;
    EXPECT_EQ(Loaded(2), GlyphsOf(record)) << size.tag;
  }
}

TEST_F(FontsTest, SlotNumbersAboveFourLoadSlotFourAndZeroLoadsSlotOne) {
  folder.Write("FONTS.DAT", FontRecord(Numbered("05x05", 0)));
  EXPECT_EQ(Run([] { LoadFont(7, "FONTS.DAT", 0, 3); }), 0);
  EXPECT_TRUE(FontSlotAt(4).loaded);
  EXPECT_EQ(FontSlotAt(4).accentOffset, 3);
  for (const uint8_t slot : {1, 2, 3}) EXPECT_FALSE(FontSlotAt(slot).loaded) << int(slot);
  // Only LoadFont moves a number into range: reading slot 7 or slot 0 gives an unloaded slot, not
  // slot 4 or slot 1.
  EXPECT_FALSE(FontSlotAt(7).loaded);

  EXPECT_EQ(Run([] { LoadFont(0, "FONTS.DAT", 0, 3); }), 0);
  EXPECT_TRUE(FontSlotAt(1).loaded);
  EXPECT_FALSE(FontSlotAt(0).loaded);
}

TEST_F(FontsTest, LoadingIntoALoadedSlotReleasesItsOldBlockFirst) {
  const Bytes large = FontRecord(Numbered("20x20", 0));
  const Bytes small = FontRecord(Numbered("05x05", 9));
  Bytes file = large;
  file.insert(file.end(), small.begin(), small.end());
  folder.Write("FONTS.DAT", file);
  int32_t usedAfterBoth = 0;
  EXPECT_EQ(Run([&] {
              const int32_t before = HeapFreeTotal();
              LoadFont(1, "FONTS.DAT", 0, 4);
              LoadFont(1, "FONTS.DAT", int32_t(large.size()), 2);
              usedAfterBoth = before - HeapFreeTotal();
            }),
            0);
  // Had the 20x20 block been kept, the difference would be 37200 + 2325 = 39525.
  EXPECT_EQ(usedAfterBoth, 2325);
  const FontSlot& slot = FontSlotAt(1);
  EXPECT_EQ(slot.tag, ShortText("05x05"));
  EXPECT_EQ(slot.width, 5);
  EXPECT_EQ(slot.accentOffset, 2);
  EXPECT_EQ(Loaded(1), GlyphsOf(small));
}

TEST_F(FontsTest, SlotsOfTheSameSizeKeepTheirOwnGlyphs) {
  const Bytes first = FontRecord(Numbered("05x05", 0));
  const Bytes second = FontRecord(Numbered("05x05", 50));
  const Bytes third = FontRecord(Numbered("08x08", 90));
  Bytes file = first;
  file.insert(file.end(), second.begin(), second.end());
  file.insert(file.end(), third.begin(), third.end());
  folder.Write("FONTS.DAT", file);
  int32_t usedBytes = 0;
  EXPECT_EQ(Run([&] {
              const int32_t before = HeapFreeTotal();
              LoadFont(1, "FONTS.DAT", 0, 2);
              LoadFont(2, "FONTS.DAT", 2367, 4);
              EXPECT_EQ(Loaded(1), GlyphsOf(first));
              EXPECT_EQ(Loaded(2), GlyphsOf(second));
              // Replacing slot 2 releases slot 2's block only; slot 1 still has its glyphs.
              LoadFont(2, "FONTS.DAT", 2 * 2367, 4);
              // Measured before the extra request below, which would otherwise add its own 2325
              // bytes.
              usedBytes = before - HeapFreeTotal();
              // Had slot 1's block been released too, this request would get it (the heap gives
              // the first free block that fits) and change its first glyph byte.
              const RealPointer reused = HeapAlloc(2325);
              // The first glyph byte of the seed 0 font is the blank's, 32 * 3 = 96, so 0xAB is
              // certain to change it.
              MemoryBytes(reused, 2325)[0] = 0xAB;
            }),
            0);
  EXPECT_EQ(usedBytes, 2325 + 5952);
  EXPECT_EQ(Loaded(1), GlyphsOf(first));
  EXPECT_EQ(Loaded(2), GlyphsOf(third));
}

TEST_F(FontsTest, EveryFailureEndsInTheFontErrorStop) {
  const Bytes good = FontRecord(Numbered("05x05", 0));
  // Sets the length byte apart from the text, so that the two can disagree.
  const auto withTag = [](const std::string& tag, uint8_t length) {
    FontSpec font = Numbered("05x05", 0);
    font.tag = tag;
    font.tagLength = length;
    return FontRecord(font);
  };
  // The last column shows how far a load gets: a bad tag or a short header stops it before the
  // glyph block is taken, while a short glyph block or an error pending from earlier stops it only
  // afterwards.
  const struct {
    const char* name;
    Bytes file;       // empty: no file at all
    bool unreadable;  // the host refuses to open it
    bool errorPendingBefore;
    bool allocates;  // whether a glyph block is taken before the stop
  } cases[] = {
      // A file that cannot be opened gives no tag either: nothing is allocated.
      {"missing file", {}, false, false, false},
      {"a file the host may not read", good, true, false, false},
      {"record cut short in its glyph block", Bytes(good.begin(), good.end() - 1), false, false,
       true},
      {"record cut short in its header", Bytes(good.begin(), good.begin() + 20), false, false,
       false},
      {"an error already pending", good, false, true, true},
      {"upper-case X", withTag("05X05", 5), false, false, false},
      {"tag length 4", withTag("05x05", 4), false, false, false},
      {"tag length 6", withTag("05x05", 6), false, false, false},
      {"a size that is not one of the nine", withTag("21x21", 5), false, false, false},
      {"blanks", withTag(" 5x 5", 5), false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder caseFolder;
    VirtualHost caseHost;
    if (!c.file.empty()) caseFolder.Write("FONTS.DAT", c.file);
    FaultInjectingFiles disk(SystemFiles());
    // A non-zero result makes that step fail with this error. Refusing the open here works even
    // for a user whom file permissions would not stop.
    disk.beforeStep = [&](const FileStepCall& call) {
      return c.unreadable && call.step == FileStep::kOpen ? EACCES : 0;
    };
    ProgramOptions options{caseFolder.Path()};
    options.fileSystem = &disk;
    int32_t freeBefore = 0;
    const int exitCode = RunAsProgram(
        caseHost,
        [&] {
          ResetFontSlots();
          SetGraphicsMode();
          endingHost = &caseHost;
          // Starts as true, so the check below also fails when the exit procedure never runs.
          displayOpenAtExit = true;
          AddExitProcedure(RecordDisplayAtExit);
          // Opening a file that does not exist, without asking for the result, leaves its error
          // pending when LoadFont starts on a good file.
          if (c.errorPendingBefore) {
            FileHandle other;
            FileBind(other, "NOTHERE.DAT");
            FileOpen(other, 1);
          }
          freeBefore = HeapFreeTotal();
          LoadFont(1, "FONTS.DAT", 0, 2);
        },
        options);
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(caseHost.ConsoleText().find(kFontError), std::string::npos) << caseHost.ConsoleText();
    const auto& tones = caseHost.Tones();
    // Guards the two indexed reads below. The first entry starts the 100 Hz tone, the second, of
    // frequency 0, silences it at least 200 ms later.
    ASSERT_GE(tones.size(), 2u);
    EXPECT_NEAR(tones[0].frequencyHz, 100, 0.1);
    EXPECT_EQ(tones[1].frequencyHz, 0);
    EXPECT_GE(tones[1].atNs - tones[0].atNs, int64_t(200) * 1'000'000);
    EXPECT_FALSE(displayOpenAtExit) << "the text mode is set again";
    EXPECT_FALSE(FontSlotAt(1).loaded);
    // Read after the program has ended: a block taken before the stop is still counted as used,
    // though the slot is not marked loaded.
    EXPECT_EQ(freeBefore - HeapFreeTotal(), c.allocates ? 2325 : 0);
  }
}

}  // namespace
