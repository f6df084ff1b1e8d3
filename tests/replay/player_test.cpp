#include "replay/player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/core/timeline.h"
#include "platform/host/host.h"
#include "platform/services/bios_keyboard.h"
#include "platform/services/console.h"
#include "platform/services/waits.h"
#include "tests/support/temp_folder.h"

namespace {

using ::testing::ElementsAre;

// A tiny program of platform services only: it shows display memory with a palette of its own at
// every retrace and, for each key read, writes the code on the console and fills the screen with
// it. It ends when the keys run out (as a closed window: "^C" and 255).
std::array<uint8_t, 768> testPalette{};

void ShowDisplay(uint64_t retrace) {
  MachineHost().PresentFrame(
      DisplayFrame{MemoryBytes(kDisplayMemory, kDisplayMemoryBytes), testPalette, retrace});
}

void KeyEchoEntry() {
  for (std::size_t i = 0; i < testPalette.size(); ++i) testPalette[i] = uint8_t(i % 64);
  SetRetraceListener(ShowDisplay);
  for (;;) {
    const uint8_t code = ReadKeyCode();
    ConsoleWrite(int32_t(code));
    ConsoleEndLine();
    const std::span<uint8_t> display = MemoryBytes(kDisplayMemory, kDisplayMemoryBytes);
    std::fill(display.begin(), display.end(), code);
  }
}

// Writes what the host tells the program: the time of day, sound and display.
void HostReportEntry() {
  Host& host = MachineHost();
  const TimeOfDay time = host.LocalTime();
  char line[80];
  std::snprintf(line, sizeof line, "%02d:%02d:%02d.%02d audio %d display %d", time.hours,
                time.minutes, time.seconds, time.hundredths, int(host.HasAudio()),
                int(host.CanOpenDisplay()));
  ConsoleWrite(ShortText(line));
}

Script Parsed(const char* text) {
  const ScriptParse parse = ParseScript(text);
  EXPECT_TRUE(parse.Ok()) << parse.error;
  return parse.script;
}

RunResult RunEcho(const char* text, const std::filesystem::path& outputFolder = ".") {
  RunSettings settings;
  settings.entry = KeyEchoEntry;
  settings.outputFolder = outputFolder;
  settings.keepHashedFrames = true;
  return RunScript(Parsed(text), settings);
}

uint64_t HashOfFilledFrame(uint8_t value) {
  const std::vector<uint8_t> pixels(kDisplayMemoryBytes, value);
  std::array<uint8_t, 768> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i % 64);
  return FrameHash(pixels, palette);
}

TEST(Fnv1a64, GivesThePublishedValues) {
  auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  EXPECT_EQ(Fnv1a64(bytes("")), 0xcbf29ce484222325ull);
  EXPECT_EQ(Fnv1a64(bytes("a")), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(Fnv1a64(bytes("foobar")), 0x85944171f73967e8ull);
  EXPECT_EQ(HashText(0xaf63dc4c8601ec8cull), "af63dc4c8601ec8c");
  EXPECT_EQ(HashText(0x12), "0000000000000012");
}

TEST(Fnv1a64, FrameHashCoversPixelsThenPalette) {
  std::vector<uint8_t> pixels(64000, 0);
  std::vector<uint8_t> palette(768, 0);
  const uint64_t plain = FrameHash(pixels, palette);
  pixels[63999] = 1;
  const uint64_t pixelChanged = FrameHash(pixels, palette);
  pixels[63999] = 0;
  palette[767] = 1;
  const uint64_t paletteChanged = FrameHash(pixels, palette);
  EXPECT_NE(plain, pixelChanged);
  EXPECT_NE(plain, paletteChanged);
  EXPECT_NE(pixelChanged, paletteChanged);
  std::vector<uint8_t> joined(pixels);
  joined.insert(joined.end(), palette.begin(), palette.end());
  EXPECT_EQ(paletteChanged, Fnv1a64(joined));
}

TEST(RunScript, KeysArriveInOrderWithTheirCodesUntilTheScriptRunsOut) {
  const RunResult result = RunEcho("key 3 Enter Left \"a\"\nkey 20 0/83");
  // An extended key reads as 0 and then its scan code.
  EXPECT_EQ(result.console, "13\r\n0\r\n75\r\n97\r\n0\r\n83\r\n^C\r\n");
  EXPECT_EQ(result.exitCode, 255);
}

TEST(RunScript, AFrameShowsAKeyFromTheRetraceAfterItArrives) {
  // The key comes at the start of retrace 10, when frame 10 is already shown; the program paints
  // with it before retrace 11.
  // The stop keeps the script going after the last key: a program waiting for a key after the
  // script's last event would end at once.
  const RunResult result =
      RunEcho("key 10 A\nkey 30 B\nhash 9\nhash 10\nhash 11\nhash 31\nstop 40");
  ASSERT_EQ(result.hashed.size(), 4u);
  EXPECT_EQ(result.hashed[0].retrace, 9u);
  EXPECT_EQ(result.hashed[0].hash, HashOfFilledFrame(0));
  EXPECT_EQ(result.hashed[1].hash, HashOfFilledFrame(0));
  EXPECT_EQ(result.hashed[2].hash, HashOfFilledFrame('A'));
  EXPECT_EQ(result.hashed[3].hash, HashOfFilledFrame('B'));
  EXPECT_EQ(result.hashed[3].pixels, std::vector<uint8_t>(64000, 'B'));
  EXPECT_EQ(result.hashed[3].palette.size(), 768u);
  EXPECT_TRUE(result.missedRetraces.empty());
}

// A program that never reads a key and never ends: it shows its frames and waits, as the title
// glides its prompt.
void NeverReadsAKeyEntry() {
  SetRetraceListener(ShowDisplay);
  for (;;) DelayMs(1000);
}

TEST(RunScript, AReplayIsOverABoundedTimeAfterItsLastLine) {
  const uint64_t bound = uint64_t(RetraceIndexAt(kReplayEndsAfterLastLineNs));
  const struct {
    const char* name;
    std::string script;
    uint64_t lastLineRetrace;
  } cases[] = {
      {"no line at all", "", 0},
      {"a key last", "key 700 A", 700},
      {"a frame last", "key 10 A\nhash 900", 900},
      // The pause adds its length on the host's clock, never to the game's retraces.
      {"a pause last", "key 10 A\npause 800 5000", 800},
  };
  for (const auto& c : cases) {
    RunSettings settings;
    settings.entry = NeverReadsAKeyEntry;
    const RunResult result = RunScript(Parsed(c.script.c_str()), settings);
    EXPECT_EQ(result.exitCode, 255) << c.name;
    // Closed at the bound: a frame at every retrace up to it, none after.
    EXPECT_EQ(result.framesPresented, c.lastLineRetrace + bound) << c.name;
  }
}

TEST(RunScript, StopClosesTheWindowAndLaterFramesAreMissed) {
  const RunResult result = RunEcho("key 100 A\nstop 50\nhash 49\nhash 60\npng 70 late.png");
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.console, "^C\r\n");  // the key at 100 never came
  ASSERT_EQ(result.hashed.size(), 1u);
  EXPECT_EQ(result.hashed[0].retrace, 49u);
  EXPECT_THAT(result.missedRetraces, ElementsAre(60u, 70u));
  EXPECT_TRUE(result.pngsWritten.empty());
}

TEST(RunScript, WritesPngsAtTheirScaleIntoTheOutputFolder) {
  TempFolder out;
  const RunResult result = RunEcho("scale 2\nkey 5 A\npng 8 shot.png\npng 9\nstop 20", out.Path());
  ASSERT_THAT(result.pngsWritten, ElementsAre(out / "shot.png", out / "frame-9.png"));
  const std::vector<uint8_t> png = out.Read("shot.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
            (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  // IHDR: width and height, big-endian, at bytes 16 and 20.
  EXPECT_EQ((png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19], 640);
  EXPECT_EQ((png[20] << 24) | (png[21] << 16) | (png[22] << 8) | png[23], 400);
}

TEST(RunScript, ReportsAPngThatCannotBeWritten) {
  TempFolder out;
  const RunResult result = RunEcho("key 5 A\npng 8 no/such/folder/shot.png\nstop 20", out.Path());
  EXPECT_TRUE(result.pngsWritten.empty());
  ASSERT_EQ(result.pngErrors.size(), 1u);
  EXPECT_THAT(result.pngErrors[0], ::testing::HasSubstr("shot.png"));
}

TEST(RunScript, SeedSoundAndDisplayReachTheHost) {
  RunSettings settings;
  settings.entry = HostReportEntry;
  EXPECT_EQ(RunScript(Parsed("seed 4217\naudio off"), settings).console,
            "00:00:42.17 audio 0 display 1");
  EXPECT_EQ(RunScript(Parsed("seed 8639999\ndisplay off"), settings).console,
            "23:59:59.99 audio 1 display 0");
}

// Steps wait on the screen: the echo program fills it with each key, so a step can wait for the
// colour of the key before and answer with the next.
TEST(RunScript, StepsComeOnTheirScreenAndPlayTheirLinesFromTheirFrame) {
  auto filledWith = [](uint8_t value) {
    return [value](const DisplayFrame& frame, int) { return frame.pixels[0] == value; };
  };
  RunSettings settings;
  settings.entry = KeyEchoEntry;
  settings.keepHashedFrames = true;
  ScreenStep first{"first", filledWith(0), "key 4 A", 0, nullptr};
  uint64_t secondAt = 0;
  ScreenStep second{"second", filledWith('A'), "key 1 B\nhash 0\nhash 1\nhash 2\nstop 5", 0,
                    [&](const DisplayFrame& frame) { secondAt = frame.retraceIndex; }};
  // Waits through the whole run: Enter every 3 frames meanwhile, until the window closes.
  ScreenStep never{"never", [](const DisplayFrame&, int) { return false; }, "", 3, nullptr};
  settings.steps = {first, second, never};
  const RunResult result = RunScript(Parsed(""), settings);
  EXPECT_EQ(result.refusal, "");
  EXPECT_THAT(result.stepsReached, ElementsAre("first", "second"));
  // The first frame shown is retrace 1: A comes at retrace 5 and shows from 6; B comes at 7.
  EXPECT_EQ(secondAt, 6u);
  ASSERT_EQ(result.hashed.size(), 3u);
  EXPECT_EQ(result.hashed[0].retrace, 6u);
  EXPECT_EQ(result.hashed[0].hash, HashOfFilledFrame('A'));
  EXPECT_EQ(result.hashed[1].hash, HashOfFilledFrame('A'));
  EXPECT_EQ(result.hashed[2].hash, HashOfFilledFrame('B'));
  EXPECT_EQ(result.console, "65\r\n66\r\n13\r\n^C\r\n");
  EXPECT_EQ(result.exitCode, 255);
}

TEST(RunScript, AStepWithLinesThatBelongToTheScriptIsRefused) {
  RunSettings settings;
  settings.entry = KeyEchoEntry;
  for (const char* lines : {"seed 5", "audio off", "key 0 A", "stop 0", "key 1 Entr"}) {
    settings.steps = {
        ScreenStep{"bad", [](const DisplayFrame&, int) { return true; }, lines, 0, nullptr}};
    const RunResult result = RunScript(Parsed("key 1 A"), settings);
    EXPECT_THAT(result.refusal, ::testing::StartsWith("step 'bad': ")) << lines;
    EXPECT_EQ(result.console, "") << lines;
  }
}

TEST(ReplayLine, NamesTheFormatAndTheHashOfTheDataFile) {
  const std::vector<uint8_t> bytes = {'S', 'P', 'I', 'N'};
  const std::string line = ReplayHeaderLine(DataFileHash(bytes));
  EXPECT_EQ(line, "replay 2 data " + HashText(Fnv1a64(bytes)));
  const ScriptParse parse = ParseScript(line + "\nseed 3\n");
  ASSERT_TRUE(parse.Ok()) << parse.error;
  EXPECT_EQ(parse.script.formatVersion, kReplayFormatVersion);
  EXPECT_EQ(parse.script.dataFileHash, DataFileHash(bytes));
}

// A replay that names its data file plays only with that file in the run folder; one that names
// none plays with any, or with none at all.
TEST(RunScript, AReplayForOtherArtIsRefusedBeforeTheProgramRuns) {
  const std::vector<uint8_t> art = {1, 2, 3, 4, 5};
  const std::vector<uint8_t> otherArt = {1, 2, 3, 4, 6};
  TempFolder folder;
  folder.Write("SPINDRP.DAT", art);
  RunSettings settings;
  settings.entry = KeyEchoEntry;
  settings.runFolder = folder.Path();
  const std::string body = "\nkey 3 A\n";

  const RunResult same =
      RunScript(Parsed((ReplayHeaderLine(DataFileHash(art)) + body).c_str()), settings);
  EXPECT_EQ(same.refusal, "");
  EXPECT_EQ(same.console, "65\r\n^C\r\n");

  const RunResult other =
      RunScript(Parsed((ReplayHeaderLine(DataFileHash(otherArt)) + body).c_str()), settings);
  EXPECT_EQ(other.refusal, "line 1: the replay was made with the data file of hash " +
                               HashText(DataFileHash(otherArt)) + ", but " +
                               (folder / "SPINDRP.DAT").string() + " has hash " +
                               HashText(DataFileHash(art)) +
                               ": other art plays differently, so the replay is not played");
  EXPECT_EQ(other.console, "");
  EXPECT_EQ(other.framesPresented, 0u);

  EXPECT_EQ(RunScript(Parsed(body.c_str()), settings).console, "65\r\n^C\r\n");

  TempFolder empty;
  settings.runFolder = empty.Path();
  EXPECT_THAT(
      RunScript(Parsed((ReplayHeaderLine(DataFileHash(art)) + body).c_str()), settings).refusal,
      ::testing::HasSubstr("SPINDRP.DAT is missing or unreadable"));
  EXPECT_EQ(RunScript(Parsed(("replay 1" + body).c_str()), settings).console, "65\r\n^C\r\n");
}

TEST(RunScript, FindsTheDataFileAsTheGameDoesWhateverItsCase) {
  const std::vector<uint8_t> art = {9, 8, 7};
  TempFolder folder;
  folder.Write("SpinDrp.dat", art);
  EXPECT_EQ(DataFileHashIn(folder.Path()), DataFileHash(art));
  TempFolder empty;
  EXPECT_FALSE(DataFileHashIn(empty.Path()).has_value());
}

// Writes the machine's time at each key read, to the nanosecond.
void KeyTimeEntry() {
  for (;;) {
    const uint8_t code = ReadKeyCode();
    ConsoleWrite(ShortText((std::to_string(code) + "@" + std::to_string(MachineNowNs())).c_str()));
    ConsoleEndLine();
  }
}

TEST(RunScript, FormatTwoGivesKeysAndTheBreakAtTheirNanosecond) {
  RunSettings settings;
  settings.entry = KeyTimeEntry;
  const RunResult result = RunScript(
      Parsed("replay 2\nkey 10:4523110 A\nkey 10:4523110 B\nkey 12 C\nbreak 12:1\n"), settings);
  EXPECT_EQ(result.console, "65@" + std::to_string(RetraceStartNs(10) + 4523110) + "\r\n66@" +
                                std::to_string(RetraceStartNs(10) + 4523110) + "\r\n67@" +
                                std::to_string(RetraceStartNs(12)) + "\r\n^C\r\n");
  EXPECT_EQ(result.exitCode, 255);
  const RunResult stopped =
      RunScript(Parsed("replay 2\nkey 3 A\nstop 20:99\nkey 30 B\n"), settings);
  EXPECT_EQ(stopped.console, "65@" + std::to_string(RetraceStartNs(3)) + "\r\n^C\r\n");
}

// The files a replay started with are put into the run folder, never over a different one.
TEST(RunScript, AReplayStartsFromItsOwnFilesAndNeverReplacesAPlayersTable) {
  const std::vector<uint8_t> table = {10, 'A', 'N', 'A'};
  const std::string withTable = "replay 2\nfile SPINDR.REC " + HexText(table) + "\nkey 1 A\n";
  RunSettings settings;
  settings.entry = KeyEchoEntry;

  TempFolder fresh;
  settings.runFolder = fresh.Path();
  EXPECT_EQ(RunScript(Parsed(withTable.c_str()), settings).refusal, "");
  EXPECT_EQ(fresh.Read("SPINDR.REC"), table);
  EXPECT_EQ(RunScript(Parsed(withTable.c_str()), settings).refusal, "") << "the same file is fine";

  TempFolder playersOwn;
  const std::vector<uint8_t> players = {3, 'B', 'O', 'B'};
  playersOwn.Write("SPINDR.REC", players);
  settings.runFolder = playersOwn.Path();
  const RunResult refused = RunScript(Parsed(withTable.c_str()), settings);
  EXPECT_THAT(refused.refusal, ::testing::HasSubstr("is not the file the replay started with"));
  EXPECT_EQ(refused.console, "") << "nothing was played";
  const RunResult refusedNone =
      RunScript(Parsed("replay 2\nfile SPINDR.REC none\nkey 1 A\n"), settings);
  EXPECT_THAT(refusedNone.refusal, ::testing::HasSubstr("it started without one"));
  EXPECT_EQ(playersOwn.Read("SPINDR.REC"), players);
}

}  // namespace
