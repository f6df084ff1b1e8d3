#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/game_assets.h"
#include "graphics/sprites.h"
#include "platform/host/png_image.h"
#include "tests/game/program_driver.h"
#include "tests/support/temp_folder.h"

namespace {

DriverStep::When ScreenAfter(Screen wanted, int frames) {
  return [=](const DisplayFrame&, Screen screen, int n) { return screen == wanted && n >= frames; };
}
DriverStep::When After(int frames) {
  return [=](const DisplayFrame&, Screen, int n) { return n >= frames; };
}

// One scripted run through every screen, each kept as a PNG for a person to look at: the title's
// prompt, the ready screen, a game with a shot in flight, the quit question, the game over, the
// name being typed and the table read back.
TEST(Screenshots, EveryScreenOfOneRun) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  ProgramDriver driver;
  // The prompt glides once both zooms (one frame a column of each logo) and the credit line's
  // 180 frames are over.
  driver.Add(DriverStep("title", [](const DisplayFrame&, Screen, int n) {
    const int zooms = SpriteWidth(SpriteAt(SpriteSlot::kFirstLogo)) +
                      SpriteWidth(SpriteAt(SpriteSlot::kSecondLogo));
    return n >= zooms + 180 + 130;
  }));
  driver.Add(
      DriverStep("ready", ScreenAfter(Screen::ReadyWaiting, 0)).Keys({kEnterKey}).PumpEnter());
  driver.Add(DriverStep("play start", ScreenAfter(Screen::Play, 0)).Keys({Key('M'), Key(' ')}));
  driver.Add(DriverStep("play", ScreenAfter(Screen::Play, 20)).Keys({kEscapeKey}));
  driver.Add(DriverStep("quit dialog", After(60)).Keys({Key('n'), Key('K'), Key('G')}));
  driver.Add(DriverStep("curtain down", [](const DisplayFrame& frame, Screen, int) {
    return PixelOf(frame, 0, 0) == 22 && PixelOf(frame, 319, 199) == 22;
  }));
  driver.Add(DriverStep("game over", After(100)));
  driver.Add(DriverStep("name entry", ScreenAfter(Screen::NameEntry, 0))
                 .Keys({Key('Z'), Key('E'), Key(' '), Key('D'), Key('A'), Key(' '), Key('S'),
                        Key('I'), Key('L'), Key('V'), Key('A')}));
  driver.Add(DriverStep("name typed", After(40)).Keys({kEnterKey}));
  driver.Add(DriverStep("high scores", ScreenAfter(Screen::HighScores, 450)).BreakAfter());
  EXPECT_EQ(driver.Run(folder.Path()), 255);
  ASSERT_EQ(driver.Reached().size(), 10u);

  const std::filesystem::path out = SPINDROPPER_SCREENSHOT_DIR;
  std::filesystem::create_directories(out);
  for (const char* name :
       {"title", "ready", "play", "quit dialog", "game over", "name typed", "high scores"}) {
    const KeptFrame& frame = driver.Frames().at(name);
    std::string file = name;
    for (char& c : file) c = c == ' ' ? '_' : c;
    std::string error;
    EXPECT_TRUE(WritePng(out / (file + ".png"),
                         PalettedImage{320, 200, frame.pixels, frame.palette}, 2, &error))
        << error;
  }
}

}  // namespace
