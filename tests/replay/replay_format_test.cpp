/*
 * Feeds script texts to the parser and compares the keys, settings, times and files it reads with
 * hand-written values, without playing a script. Accepted key lines and refused scripts stand in
 * two tables, each run by one parameterized test, and the settings, the replay line and format 2
 * have tests of their own. Two tests go the other way: they write a machine time or a keystroke as
 * text and parse that text again, so writer and reader must change together. Each test parses its
 * own text and shares no state; the parsed script is looked at only after Ok() has held.
 */
#include "replay/replay_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

struct KeysCase {
  // Becomes the last part of the test's name, so GoogleTest needs it unique in its table and made
  // of letters and digits only, without spaces or dashes.
  const char* name;
  const char* script;
  // The expected keys in the order the script writes them, which need not be the order of their
  // retraces.
  std::vector<ScriptKey> keys;
};

class ScriptKeys : public ::testing::TestWithParam<KeysCase> {};

// Compares the whole list, order and length included, so a key too many fails as surely as a wrong
// one. The ASSERT stops a failed parse first and shows the parser's own message instead of a
// puzzling difference of lists.
TEST_P(ScriptKeys, GiveTheseKeysAtTheseRetraces) {
  const ScriptParse parse = ParseScript(GetParam().script);
  ASSERT_TRUE(parse.Ok()) << parse.error;
  EXPECT_THAT(parse.script.keys, ElementsAreArray(GetParam().keys));
}

// Each expected key is retrace, character, scan code; the offset is left out and so is zero. Keys
// of one line take one retrace each: "key 5 Up Left" gives 5 and 6, and a quoted string counts on
// in the same way. A "+" counts from the last retrace of the line before, whatever its command:
// "AB" at 10 ends at 11, "hash +5" is 16, "key +1 C" is 17. The absolute "key 3 D" after it may go
// back, and the parser leaves it last. A UTF-8 letter becomes a single character code with scan
// code 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptKeys,
    ::testing::Values(
        KeysCase{"EnterAndEscByName", "key 10 Enter\nkey 20 esc", {{10, 13, 28}, {20, 27, 1}}},
        KeysCase{"ExtendedKeysAreCharacterZeroAndScanCode",
                 "key 5 Up Left Right Down Home End PgUp PgDn Ins Del",
                 {{5, 0, 72},
                  {6, 0, 75},
                  {7, 0, 77},
                  {8, 0, 80},
                  {9, 0, 71},
                  {10, 0, 79},
                  {11, 0, 73},
                  {12, 0, 81},
                  {13, 0, 82},
                  {14, 0, 83}}},
        KeysCase{"FunctionKeys",
                 "key 1 F1 F10 F11 F12",
                 {{1, 0, 59}, {2, 0, 68}, {3, 0, 133}, {4, 0, 134}}},
        KeysCase{"SpaceBackspaceTab",
                 "key 1 Space Backspace Tab",
                 {{1, 32, 57}, {2, 8, 14}, {3, 9, 15}}},
        KeysCase{"SingleCharactersKeepTheirCaseAndGetTheirScanCode",
                 "key 3 S n 7 G ?",
                 {{3, 'S', 31}, {4, 'n', 49}, {5, '7', 8}, {6, 'G', 34}, {7, '?', 53}}},
        KeysCase{"AStringIsOneKeyPerRetrace",
                 "key 100 \"Ab c\" Enter",
                 {{100, 'A', 30}, {101, 'b', 48}, {102, ' ', 57}, {103, 'c', 46}, {104, 13, 28}}},
        KeysCase{"StringEscapesAndUtf8Letters",
                 "key 1 \"a\\\"\\\\\"\nkey 9 \"ç\" ã",
                 {{1, 'a', 30}, {2, '"', 40}, {3, '\\', 43}, {9, 135, 0}, {10, 198, 0}}},
        KeysCase{"NumericCodeAndScanPair",
                 "key 2 0/72 13/28 255/0",
                 {{2, 0, 72}, {3, 13, 28}, {4, 255, 0}}},
        KeysCase{"PlusCountsFromThePreviousLinesLastRetrace",
                 "key 10 \"AB\"\nhash +5\nkey +1 C\nkey 3 D",
                 {{10, 'A', 30}, {11, 'B', 48}, {17, 'C', 46}, {3, 'D', 32}}},
        KeysCase{"CommentsBlankLinesAndCrLf",
                 "# a replay\r\n\r\n  key 4 Esc   # quit\r\n",
                 {{4, 27, 1}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The settings come in one script to show that they do not disturb each other. "png +10" counts
// from the 500 before it and gives 510, and "pause +10" from 600 gives 610: the 70 of the first
// pause is a length and does not move the count.
TEST(Script, ReadsSeedFramesStopAndSettings) {
  const ScriptParse parse = ParseScript(
      "seed 4217\nhash 400\npng 500\npng +10 \"play screen.png\"\nstop 9000\n"
      "audio off\ndisplay off\nscale 3\npause 600 70\npause +10 1\n");
  ASSERT_TRUE(parse.Ok()) << parse.error;
  const Script& script = parse.script;
  EXPECT_EQ(script.seed, 4217u);
  EXPECT_THAT(script.hashes, ElementsAreArray({uint64_t(400)}));
  ASSERT_EQ(script.pngs.size(), 2u);
  EXPECT_EQ(script.pngs[0].retrace, 500u);
  // A png line without a name gets one made from its retrace.
  EXPECT_EQ(script.pngs[0].fileName, "frame-500.png");
  EXPECT_EQ(script.pngs[1].retrace, 510u);
  EXPECT_EQ(script.pngs[1].fileName, "play screen.png");
  EXPECT_EQ(script.stopRetrace, uint64_t(9000));
  EXPECT_FALSE(script.hasAudio);
  EXPECT_FALSE(script.canOpenDisplay);
  EXPECT_EQ(script.pngScale, 3);
  EXPECT_THAT(script.pauses, ElementsAreArray({ScriptPause{600, 70}, ScriptPause{610, 1}}));
}

TEST(Script, TheFirstLineMayNameTheFormatAndTheDataFile) {
  // The hash is written in mixed case on purpose: hexadecimal digits are read in either case, and
  // a comment may follow on the replay line.
  const ScriptParse named = ParseScript("replay 1 data 00AF63dc4c8601ec  # the art\nseed 5\n");
  ASSERT_TRUE(named.Ok()) << named.error;
  EXPECT_EQ(named.script.formatVersion, 1);
  EXPECT_EQ(named.script.dataFileHash, uint64_t(0x00af63dc4c8601ecull));
  EXPECT_EQ(named.script.seed, 5u);

  const ScriptParse versionOnly = ParseScript("replay 1\nkey 3 Enter");
  ASSERT_TRUE(versionOnly.Ok()) << versionOnly.error;
  EXPECT_EQ(versionOnly.script.formatVersion, 1);
  EXPECT_FALSE(versionOnly.script.dataFileHash.has_value());

  const ScriptParse ticketed =
      ParseScript("replay 2 data 00af63dc4c8601ec ticket eyJzIjo1fQ.abc-_9\nseed 5\n");
  ASSERT_TRUE(ticketed.Ok()) << ticketed.error;
  EXPECT_EQ(ticketed.script.ticket, "eyJzIjo1fQ.abc-_9");
  EXPECT_EQ(ticketed.script.dataFileHash, uint64_t(0x00af63dc4c8601ecull));
  // Writing the header from the hash and ticket just read must give the first line of that script
  // again, character for character, with the hash in lower case.
  EXPECT_EQ(ReplayHeaderLine(0x00af63dc4c8601ecull, "eyJzIjo1fQ.abc-_9"),
            "replay 2 data 00af63dc4c8601ec ticket eyJzIjo1fQ.abc-_9");
  EXPECT_TRUE(named.script.ticket.empty());

  // A script without the line is read as it always was.
  const ScriptParse plain = ParseScript("seed 5\nkey 3 Enter");
  ASSERT_TRUE(plain.Ok()) << plain.error;
  // Zero means that there was no replay line. Such a script is held to the older rules: the error
  // table shows a time like 5:100 refused in it just as in format 1.
  EXPECT_EQ(plain.script.formatVersion, 0);
  EXPECT_FALSE(plain.script.dataFileHash.has_value());
}

// An empty script is a valid one, and what it gives are the values a script has when it leaves a
// command out.
TEST(Script, DefaultsAreSeedZeroSoundDisplayNoStop) {
  const ScriptParse parse = ParseScript("");
  ASSERT_TRUE(parse.Ok());
  EXPECT_EQ(parse.script.seed, 0u);
  EXPECT_TRUE(parse.script.hasAudio);
  EXPECT_TRUE(parse.script.canOpenDisplay);
  EXPECT_FALSE(parse.script.stopRetrace.has_value());
  EXPECT_EQ(parse.script.pngScale, 1);
}

struct ErrorCase {
  const char* name;
  // A std::string, unlike the key table's plain pointer, because the case of the overlong ticket
  // builds its text when the table is made.
  std::string script;
  const char* error;
};

class ScriptErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrors, NameTheLineAndTheFault) {
  const ScriptParse parse = ParseScript(GetParam().script);
  EXPECT_FALSE(parse.Ok());
  EXPECT_THAT(parse.error, HasSubstr(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    ::testing::Values(
        ErrorCase{"UnknownKeyName", "key 10 Entr", "line 1: unknown key 'Entr'"},
        ErrorCase{"BadRetrace", "\n# x\nkey x Enter", "line 3: 'x' is not a retrace count"},
        ErrorCase{"NegativeRetrace", "hash -4", "line 1: '-4' is not a retrace count"},
        ErrorCase{"RetracePastTheLimit", "key 100000001 A", "line 1: '100000001' is not"},
        ErrorCase{"RelativePastTheLimit", "hash 99999999\nhash +2",
                  "line 2: the retrace count is past"},
        ErrorCase{"UnknownCommand", "seed 1\njump 10", "line 2: unknown command 'jump'"},
        ErrorCase{"UnclosedString", "key 1 \"AB", "line 1: the string has no closing quote"},
        ErrorCase{"BadEscape", "key 1 \"\\n\"", "line 1: only"},
        ErrorCase{"EmptyString", "key 1 \"\"", "line 1: an empty string types nothing"},
        ErrorCase{"KeyWithoutKeys", "key 10", "line 1: 'key' needs at least one key"},
        ErrorCase{"KeyWithoutRetrace", "key", "line 1: 'key' needs a retrace count"},
        ErrorCase{"CodeOutOfRange", "key 1 256/0", "line 1: unknown key '256/0'"},
        ErrorCase{"HalfAPair", "key 1 13/", "line 1: unknown key '13/'"},
        ErrorCase{"SeedTwice", "seed 1\nseed 2", "line 2: the seed is given twice"},
        ErrorCase{"SeedPastADay", "seed 8640000", "line 1: the seed must be 0 to 8639999"},
        ErrorCase{"StopTwice", "stop 5\nstop 6", "line 2: the stop is given twice"},
        ErrorCase{"HashWithoutRetrace", "hash", "line 1: 'hash' needs more arguments"},
        ErrorCase{"PngTooManyArguments", "png 1 a.png b", "line 1: 'png' has too many arguments"},
        ErrorCase{"ScaleZero", "scale 0", "line 1: the PNG scale must be 1 to 8"},
        ErrorCase{"AudioNeitherOnNorOff", "audio maybe", "line 1: 'audio' takes on or off"},
        ErrorCase{"PauseOfNoLength", "pause 5 0", "line 1: the pause lasts 1 to"},
        ErrorCase{"PauseWithoutLength", "pause 5", "line 1: 'pause' needs more arguments"},
        ErrorCase{"StringAsCommand", "\"key\" 1 A", "line 1: a line begins with a command"},
        ErrorCase{"ReplayOfALaterFormat", "replay 3 data 0123456789abcdef\nkey 1.5 A",
                  "line 1: the script is of replay format 3, made for a newer runner; this one "
                  "reads formats 1 to 2"},
        ErrorCase{"TimeBetweenRetracesInFormatOne", "replay 1\nkey 5:100 A",
                  "line 2: a time between retraces ('5:100') needs replay format 2"},
        ErrorCase{"TimeBetweenRetracesWithoutReplayLine", "key 5:100 A",
                  "line 1: a time between retraces ('5:100') needs replay format 2"},
        ErrorCase{"BreakInFormatOne", "break 5", "line 1: 'break' needs replay format 2"},
        ErrorCase{"FileInFormatOne", "file SPINDR.REC none",
                  "line 1: 'file' needs replay format 2"},
        ErrorCase{"HashBetweenRetraces", "replay 2\nhash 5:100",
                  "line 2: 'hash' takes a whole retrace count, without ':'"},
        ErrorCase{"NanosecondsPastTheRetrace", "replay 2\nkey 5:14268124 A",
                  "line 2: '5:14268124': the nanoseconds are past the retrace's length"},
        ErrorCase{"NanosecondsNotANumber", "replay 2\nstop 5:x", "line 2: '5:x' is not a time"},
        ErrorCase{"FileInAFolder", "replay 2\nfile ../SPINDR.REC none",
                  "line 2: 'file' takes a plain file name of the run folder"},
        ErrorCase{"FileIsTheDataFile", "replay 2\nfile spindrp.dat 00",
                  "line 2: the data file is named by its hash on line 1"},
        ErrorCase{"FileOddHex", "replay 2\nfile SPINDR.REC 0a4", "line 2: 'file' takes none or"},
        ErrorCase{"FileNotHex", "replay 2\nfile SPINDR.REC 0g", "line 2: 'file' takes none or"},
        ErrorCase{"FileTwice", "replay 2\nfile SPINDR.REC none\nfile spindr.rec 00",
                  "line 3: the file spindr.rec is given twice"},
        ErrorCase{"ReplayLineNotFirst", "\nreplay 1", "line 2: the replay line must be the"},
        ErrorCase{"ReplayWithoutVersion", "replay data 0123456789abcdef",
                  "line 1: 'replay' takes the format version first"},
        ErrorCase{"ReplayVersionZero", "replay 0", "line 1: 'replay' takes the format version"},
        ErrorCase{"ReplayHashTooShort", "replay 1 data 12ab",
                  "line 1: 'data' takes the data file's hash, 16 hexadecimal digits"},
        ErrorCase{"ReplayHashNotHex", "replay 1 data 0123456789abcdeg", "line 1: 'data' takes"},
        ErrorCase{"ReplayHashMissing", "replay 1 data", "line 1: 'data' takes"},
        ErrorCase{"ReplayHashTwice", "replay 1 data 0123456789abcdef data 0123456789abcdef",
                  "line 1: the data file's hash is given twice"},
        ErrorCase{"ReplayUnknownField", "replay 1 art 7",
                  "line 1: unknown field 'art' of the replay line"},
        ErrorCase{"TicketMissing", "replay 2 ticket", "line 1: 'ticket' takes the world table's"},
        ErrorCase{"TicketWithAForeignCharacter", "replay 2 ticket ab/cd",
                  "line 1: 'ticket' takes the world table's"},
        ErrorCase{"TicketTooLong", "replay 2 ticket " + std::string(513, 'a'),
                  "line 1: 'ticket' takes the world table's"},
        ErrorCase{"TicketTwice", "replay 2 ticket a ticket b",
                  "line 1: the ticket is given twice"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The part after ":" is nanoseconds into the retrace. "+2" after 1700:4523110 gives 1702 with
// offset 0: a relative count goes on from the whole retrace and drops the nanoseconds.
TEST(Script, FormatTwoGivesMomentsBetweenRetracesBreaksAndTheRunFoldersFiles) {
  const ScriptParse parse = ParseScript(
      "replay 2 data 0123456789abcdef\n"
      "key 1700:4523110 Right\nkey +2 Left\nkey 1800:14268000 Enter\n"
      "break 2000:17\nbreak 2001\nstop 2100:5\n"
      "file SPINDR.REC 0a41ff\nfile NOTES.TXT none\n");
  ASSERT_TRUE(parse.Ok()) << parse.error;
  const Script& script = parse.script;
  EXPECT_EQ(script.formatVersion, 2);
  EXPECT_THAT(script.keys,
              ElementsAreArray({ScriptKey{1700, 0, 77, 4523110}, ScriptKey{1702, 0, 75, 0},
                                ScriptKey{1800, 13, 28, 14268000}}));
  EXPECT_THAT(script.breaks, ElementsAreArray({ScriptTime{2000, 17}, ScriptTime{2001, 0}}));
  // The stop's moment is kept in two fields, unlike a break, which is one ScriptTime; both must be
  // read to get the moment 2100:5.
  EXPECT_EQ(script.stopRetrace, uint64_t(2100));
  EXPECT_EQ(script.stopOffsetNs, 5);
  // "none" is kept as no value, which says that the file did not exist, and so stays distinct from
  // a file with bytes.
  EXPECT_THAT(script.files,
              ElementsAreArray({ScriptFile{"SPINDR.REC", std::vector<uint8_t>{0x0a, 0x41, 0xff}},
                                ScriptFile{"NOTES.TXT", std::nullopt}}));
}

// A recorded moment must come back to the very nanosecond. The values stand on both sides of the
// first boundary: 14268123 is still in retrace 0, and 14268124 already starts retrace 1.
TEST(Script, AMachineTimeIsWrittenAsItsRetraceAndTheNanosecondsAfterIt) {
  for (const int64_t ns : {int64_t(0), int64_t(1), int64_t(14268123), int64_t(14268124),
                           int64_t(24'256'789'123), int64_t(3'600'000'000'000)}) {
    const std::string text = ScriptTimeText(ns);
    const ScriptParse parse = ParseScript("replay 2\nkey " + text + " A");
    ASSERT_TRUE(parse.Ok()) << text << ": " << parse.error;
    EXPECT_EQ(MachineTimeNs({parse.script.keys[0].retrace, parse.script.keys[0].offsetNs}), ns)
        << text;
  }
  // A time exactly at a retrace's start is written without ":0"; one nanosecond later the offset
  // appears, as in "1:1".
  EXPECT_EQ(ScriptTimeText(0), "0");
  EXPECT_EQ(ScriptTimeText(14268124), "1");  // the start of retrace 1, rounded up
  EXPECT_EQ(ScriptTimeText(14268125), "1:1");
}

// Goes through all 65536 pairs of character and scan code, since a host may report pairs that no
// named key has. ASSERT ends the test at the first bad pair, so one fault does not print thousands
// of messages.
TEST(Script, EveryKeystrokeIsWrittenAsATokenThatReadsBackAsItself) {
  for (int character = 0; character < 256; ++character) {
    for (int scanCode = 0; scanCode < 256; ++scanCode) {
      const std::string token = KeyTokenText(uint8_t(character), uint8_t(scanCode));
      const ScriptParse parse = ParseScript("key 1 " + token);
      ASSERT_TRUE(parse.Ok()) << character << "/" << scanCode << " as " << token << ": "
                              << parse.error;
      ASSERT_EQ(parse.script.keys.size(), 1u) << token;
      ASSERT_EQ(parse.script.keys[0], (ScriptKey{1, uint8_t(character), uint8_t(scanCode)}))
          << token;
    }
  }
  EXPECT_EQ(KeyTokenText(13, 28), "Enter");
  EXPECT_EQ(KeyTokenText(0, 77), "Right");
  EXPECT_EQ(KeyTokenText('S', 31), "S");
  EXPECT_EQ(KeyTokenText('n', 49), "n");
  // A bare # would begin a comment, so this key has to be written as numbers.
  EXPECT_EQ(KeyTokenText('#', 4), "35/4");
  // A bare S reads back with scan code 31, so an S with another scan code needs the numeric pair
  // to keep it.
  EXPECT_EQ(KeyTokenText('S', 0), "83/0");
  EXPECT_EQ(HexText(std::vector<uint8_t>{0x0a, 0x41, 0xff}), "0a41ff");
}

// Example: 366001 is 360000 for one hour, 6000 for one minute and 1 hundredth, so 01:01:00.01. The
// largest seed, 8639999, is the last hundredth before midnight.
TEST(Script, SeedIsHundredthsAfterMidnight) {
  struct Case {
    uint32_t seed;
    TimeOfDay time;
  };
  for (const Case& c : {Case{0, {0, 0, 0, 0}}, Case{4217, {0, 0, 42, 17}},
                        Case{8639999, {23, 59, 59, 99}}, Case{366001, {1, 1, 0, 1}}}) {
    const TimeOfDay time = SeedTimeOfDay(c.seed);
    EXPECT_EQ(time.hours, c.time.hours) << c.seed;
    EXPECT_EQ(time.minutes, c.time.minutes) << c.seed;
    EXPECT_EQ(time.seconds, c.time.seconds) << c.seed;
    EXPECT_EQ(time.hundredths, c.time.hundredths) << c.seed;
  }
}

}  // namespace
