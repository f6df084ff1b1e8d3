#include "platform/services/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/clock.h"
#include "game/game_assets.h"
#include "graphics/sprites.h"
#include "platform/services/files.h"
#include "platform/services/timer.h"
#include "tests/game/screens.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kSoundLine = "\r\n Placa de som encontrada. \r\n";

std::string ClosingLines() {
  const std::string address = SPINDROPPER_CONTACT_ADDRESS;
  return "\r\n"
         " Obrigado por jogar SPINDROPPER - QRX    \r\n"
         " Thank you for playing SPINDROPPER - QRX \r\n"
         " Mande-me um e-mail em " +
         address +
         " \r\n"
         " Send a e-mail at " +
         address +
         "      \r\n"
         "\r\n"
         "\r\n";
}

struct Place {
  std::string name;
  uint8_t hours = 0, minutes = 0, seconds = 0;
};

std::vector<uint8_t> Record(const std::vector<Place>& places) {
  std::vector<uint8_t> record(140, 0);
  for (std::size_t i = 0; i < 10; ++i) {
    const Place& place = places[i];
    record[11 * i] = uint8_t(place.name.size());
    std::copy(place.name.begin(), place.name.end(), record.begin() + long(11 * i + 1));
    record[110 + i] = place.hours;
    record[120 + i] = place.minutes;
    record[130 + i] = place.seconds;
  }
  return record;
}

std::vector<Place> DefaultPlaces() {
  std::vector<Place> places;
  for (int place = 1; place <= 10; ++place) {
    places.push_back({"ANONIMO   ", 0, 0, uint8_t(61 - 6 * place)});
  }
  return places;
}

// Through the title and the ready screen into the first game.
void AddStartOfPlay(std::vector<ScreenStep>& steps) {
  ScreenStep ready = Step("ready", ScreenAfter(Screen::ReadyWaiting), "key 1 Enter");
  ready.enterEveryFrames = 20;
  steps.push_back(ready);
  steps.push_back(Step("play", ScreenAfter(Screen::Play)));
}

// "G" at level 1 a second into the game: the spiders drop in every frame and the game is soon
// lost; the time survived is kept as the table saw it.
void AddLosingGame(std::vector<ScreenStep>& steps, GameClock& survived) {
  steps.push_back(Step("top level", ScreenAfter(Screen::Play, 70), "key 1 G"));
  ScreenStep table = Step("table", ScreenAfter(Screen::HighScores));
  table.onReached = [&](const DisplayFrame&) { survived = Clock(); };
  steps.push_back(table);
}

TEST(ProgramTest, MissingDataFileReportsTheReadErrorAndPutsTheTickBack) {
  TempFolder folder;
  const RunResult result = PlayProgram(folder.Path(), {});
  EXPECT_EQ(result.exitCode, 1);
  const std::string expected = kSoundLine +
                               "\r\n"
                               " Erro ao ler o arquivo SPINDRP.DAT. \r\n"
                               " Verifique se o disco não está danificado, ou este arquivo \r\n"
                               " existe. \r\n" +
                               std::string(SPINDROPPER_SIGNATURE_TEXT) + "\r\n\r\n\r\n";
  EXPECT_EQ(result.console, expected);
  EXPECT_NE(GetTickHandler(), &ClockTick);
  EXPECT_FALSE(result.displayOpenAtEnd);
  // A stop at start-up; the screen shows the report alone, the text mode having cleared it.
  EXPECT_TRUE(IsStop(LastProgramEnding()));
  EXPECT_EQ(LastProgramEnding().screenText, expected.substr(kSoundLine.size()));
}

TEST(ProgramTest, DamagedDataFilesEndWithAClearOutcome) {
  const auto full = [] {
    TempFolder source;
    CopyDataFile(source.Path());
    return source.Read("SPINDRP.DAT");
  }();
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int exitCode;
    const char* console;
  } cases[] = {
      {"shorter than the palette", std::vector<uint8_t>(full.begin(), full.begin() + 500), 1,
       " Erro ao ler o arquivo SPINDRP.DAT. "},
      // The sprites come out of nowhere: the font loader finds the error pending.
      {"cut inside the sprites", std::vector<uint8_t>(full.begin(), full.begin() + 2000), 1,
       " Erro ao carregar as fontes - Erro #F100 - QRX. "},
      // A first sprite of 65535 x 65535 pixels: no block can hold it.
      {"a sprite too big",
       [&] {
         auto bytes = full;
         for (int i = 809; i < 813; ++i) bytes[std::size_t(i)] = 0xFF;
         return bytes;
       }(),
       203, "Runtime error 203 at "},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    folder.Write("SPINDRP.DAT", c.bytes);
    const RunResult result = PlayProgram(folder.Path(), {});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
    EXPECT_NE(result.console.find(c.console), std::string::npos)
        << c.what << ": " << result.console;
    EXPECT_NE(GetTickHandler(), &ClockTick) << c.what;
    EXPECT_TRUE(IsStop(LastProgramEnding())) << c.what;
    EXPECT_NE(LastProgramEnding().screenText.find(c.console), std::string::npos) << c.what;
    EXPECT_EQ(LastProgramEnding().screenText.find("Placa de som"), std::string::npos) << c.what;
  }
}

TEST(ProgramTest, WithoutVgaTheMessageFollowsTheSoundLine) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  const RunResult result = PlayProgram(folder.Path(), {}, "display off\naudio off\n");
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.console,
            "\r\n Placa de som não encontrada. \r\n Seu vídeo não suporta modo VGA. \r\n ");
  EXPECT_EQ(result.displayOpenings, 0);
  EXPECT_NE(GetTickHandler(), &ClockTick);
  // No mode was ever set: the screen still shows the sound line above the message.
  EXPECT_TRUE(IsStop(LastProgramEnding()));
  EXPECT_EQ(LastProgramEnding().screenText, result.console);
}

TEST(ProgramTest, EntersBeforeThePromptDoNotEndTheTitle) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  // The zooms take a frame for each column of the two logos, the credit line 180 frames, and the
  // first frame shown is the start of the half second before the title.
  auto framesBeforePrompt = [] {
    return 35 + SpriteWidth(SpriteAt(SpriteSlot::kFirstLogo)) +
           SpriteWidth(SpriteAt(SpriteSlot::kSecondLogo)) + 180 - 2;
  };
  // Enter every 20 frames until just before the prompt glides in, then the prompt alone.
  ScreenStep title =
      Step("title", [&](const DisplayFrame&, int n) { return n >= framesBeforePrompt() - 10; });
  title.enterEveryFrames = 20;
  bool readyShown = false;
  RunSettings settings;
  settings.onFrame = [&](const DisplayFrame& frame) {
    readyShown = readyShown || ClassifyFrame(frame) == Screen::ReadyWaiting;
  };
  const RunResult result =
      PlayProgram(folder.Path(), {title, Step("prompt", After(610), "stop 1")}, "", settings);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.stepsReached, (std::vector<std::string>{"title", "prompt"}));
  EXPECT_FALSE(readyShown);
  EXPECT_FALSE(IsStop(LastProgramEnding()));  // the break key
}

TEST(ProgramTest, QuitWithSPrintsTheMemoryBeforeFreeingAndTheClosingLines) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  std::vector<ScreenStep> steps;
  AddStartOfPlay(steps);
  steps.push_back(Step("esc", ScreenAfter(Screen::Play, 30), "key 1 Esc"));
  // A key outside "sSnN" is swallowed; "S" quits.
  steps.push_back(Step("dialog", After(60), "key 1 x S"));
  const RunResult result = PlayProgram(folder.Path(), steps);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.stepsReached, (std::vector<std::string>{"ready", "play", "esc", "dialog"}));

  const std::string& console = result.console;
  ASSERT_EQ(console.rfind(kSoundLine, 0), 0u) << console;
  const std::string rest = console.substr(kSoundLine.size());
  const std::string memory = "\r\n Memória restante : ";
  ASSERT_EQ(rest.rfind(memory, 0), 0u) << rest;
  const std::size_t figureEnd = rest.find("\r\n", memory.size());
  const long freeBytes = std::stol(rest.substr(memory.size(), figureEnd - memory.size()));
  // Taken with the pages and the sprites still held: below the heap's 589824 bytes less the two
  // pages and the three sample buffers.
  EXPECT_GT(freeBytes, 0);
  EXPECT_LT(freeBytes, 589824 - 128000 - 20790);
  EXPECT_EQ(rest.substr(figureEnd + 2), ClosingLines());
  EXPECT_NE(GetTickHandler(), &ClockTick);
  EXPECT_FALSE(result.displayOpenAtEnd);
  EXPECT_FALSE(IsStop(LastProgramEnding()));  // the player's own quit, with the same exit code
}

TEST(ProgramTest, DecliningTheQuitGoesOnWithTheSameGameAndClock) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  GameClock atEsc, inDialog, afterDialog;
  std::vector<ScreenStep> steps;
  AddStartOfPlay(steps);
  steps.push_back(Step("esc", ScreenAfter(Screen::Play, 100), "key 1 Esc"));
  steps.back().onReached = [&](const DisplayFrame&) { atEsc = Clock(); };
  steps.push_back(Step("dialog", After(200), "key 1 n"));
  steps.back().onReached = [&](const DisplayFrame&) { inDialog = Clock(); };
  steps.push_back(Step("resumed", ScreenAfter(Screen::Play, 150), "stop 3"));
  steps.back().onReached = [&](const DisplayFrame&) { afterDialog = Clock(); };
  const RunResult result = PlayProgram(folder.Path(), steps);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.stepsReached,
            (std::vector<std::string>{"ready", "play", "esc", "dialog", "resumed"}));
  // Frozen while the question stands, almost three seconds of it.
  EXPECT_TRUE(inDialog.frozen);
  EXPECT_LE(inDialog.seconds - atEsc.seconds, 1);
  // Running again after "n", from where it stopped.
  EXPECT_FALSE(afterDialog.frozen);
  EXPECT_GE(afterDialog.seconds, inDialog.seconds + 1);
  EXPECT_LE(afterDialog.seconds, inDialog.seconds + 3);
}

TEST(ProgramTest, LostGameRanksTheTimeAndKeepsTenLettersOfTheName) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  GameClock survived;
  std::vector<uint8_t> recordWhenFirstDrawn;
  std::vector<ScreenStep> steps;
  AddStartOfPlay(steps);
  AddLosingGame(steps, survived);
  // No record file: the default table was saved before anything of the table was drawn.
  steps.push_back(Step("name", ScreenAfter(Screen::NameEntry), "key 1 \"ABCDEFGHIJKL\" Enter"));
  steps.push_back(Step("table again", ScreenAfter(Screen::HighScores, 500), "stop 3"));
  // Looks at the first frame of the table: the file is already there.
  RunSettings settings;
  settings.onFrame = [&](const DisplayFrame& frame) {
    if (recordWhenFirstDrawn.empty() && ClassifyFrame(frame) == Screen::HighScores &&
        std::filesystem::exists(folder / "SPINDR.REC")) {
      recordWhenFirstDrawn = folder.Read("SPINDR.REC");
    }
  };
  const RunResult result = PlayProgram(folder.Path(), steps, "", settings);
  EXPECT_EQ(result.exitCode, 255);
  ASSERT_EQ(result.stepsReached, (std::vector<std::string>{"ready", "play", "top level", "table",
                                                           "name", "table again"}));
  EXPECT_EQ(recordWhenFirstDrawn, Record(DefaultPlaces()));

  // A game lost this fast lasts some seconds: it wins a place of the default table.
  EXPECT_TRUE(survived.frozen);
  EXPECT_EQ(survived.hours, 0);
  EXPECT_EQ(survived.minutes, 0);
  ASSERT_GT(survived.seconds, 1);
  ASSERT_LT(survived.seconds, 55);
  std::vector<Place> expected = DefaultPlaces();
  std::size_t place = 0;
  while (61 - 6 * int(place + 1) >= survived.seconds) ++place;  // an equal time stays ahead
  expected.insert(expected.begin() + long(place), {"ABCDEFGHIJ", 0, 0, survived.seconds});
  expected.pop_back();
  EXPECT_EQ(folder.Read("SPINDR.REC"), Record(expected)) << "place " << place + 1;
}

TEST(ProgramTest, EnterAtOnceStoresTenSpacesInTheTableReadFromTheFile) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  // A table from an earlier run, with a short name as a file from elsewhere may hold, and times
  // around the few seconds that the game will last, so that the new entry lands among them.
  std::vector<Place> places{{"ZE", 2, 0, 0},          {"UM        ", 0, 1, 0},
                            {"DOIS      ", 0, 0, 20}, {"TRES      ", 0, 0, 9},
                            {"QUATRO    ", 0, 0, 6},  {"CINCO     ", 0, 0, 5},
                            {"SEIS      ", 0, 0, 4},  {"SETE      ", 0, 0, 3},
                            {"OITO      ", 0, 0, 2},  {"NOVE      ", 0, 0, 1}};
  folder.Write("SPINDR.REC", Record(places));
  GameClock survived;
  std::vector<ScreenStep> steps;
  AddStartOfPlay(steps);
  AddLosingGame(steps, survived);
  steps.push_back(Step("name", ScreenAfter(Screen::NameEntry), "key 1 Enter"));
  steps.push_back(Step("table again", ScreenAfter(Screen::HighScores, 500), "stop 3"));
  const RunResult result = PlayProgram(folder.Path(), steps);
  EXPECT_EQ(result.exitCode, 255);
  ASSERT_EQ(result.stepsReached.size(), 6u);
  ASSERT_EQ(survived.minutes, 0);
  std::size_t place = 2;  // behind the two hours and the minute
  while (places[place].seconds >= survived.seconds) ++place;
  places.insert(places.begin() + long(place), {"          ", 0, 0, survived.seconds});
  places.pop_back();
  EXPECT_EQ(folder.Read("SPINDR.REC"), Record(places)) << "place " << place + 1;
}

TEST(ProgramTest, NoPlaceWonShowsTheTableOnceAndLeavesTheFile) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  std::vector<Place> places;
  for (int i = 0; i < 10; ++i) places.push_back({"LONGA     ", uint8_t(10 - i), 0, 0});
  folder.Write("SPINDR.REC", Record(places));
  GameClock survived;
  std::vector<ScreenStep> steps;
  AddStartOfPlay(steps);
  AddLosingGame(steps, survived);
  // No name is asked: Enter leaves the table for the ready screen.
  ScreenStep readyAgain = Step("ready again", ScreenAfter(Screen::ReadyWaiting), "stop 3");
  readyAgain.enterEveryFrames = 20;
  steps.push_back(readyAgain);
  const RunResult result = PlayProgram(folder.Path(), steps);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.stepsReached,
            (std::vector<std::string>{"ready", "play", "top level", "table", "ready again"}));
  EXPECT_EQ(folder.Read("SPINDR.REC"), Record(places));
}

TEST(ProgramTest, ASaveCutShortLeavesTheOldRecordFile) {
  // The table is saved by FileCreate, FileWriteRecord and FileClose. A program that ends between
  // the create and the close, or after writing only part of the table, leaves the old file whole.
  TempFolder folder;
  const std::vector<uint8_t> old = Record(DefaultPlaces());
  folder.Write("SPINDR.REC", old);
  VirtualHost host;
  const int exitCode = RunAsProgram(
      host,
      [] {
        FileHandle file;
        FileBind(file, "SPINDR.REC");
        FileCreate(file, 1);
        const std::vector<uint8_t> half(70, 0xAB);
        FileWriteRecord(file, std::span<const uint8_t>(half.data(), 1));
        ExitProgram(255);
      },
      ProgramOptions{folder.Path()});
  EXPECT_EQ(exitCode, 255);
  EXPECT_EQ(folder.Read("SPINDR.REC"), old);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++files;
  }
  EXPECT_EQ(files, 1) << "no half-written file left beside it";
}

}  // namespace
