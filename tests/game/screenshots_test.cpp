#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/game_assets.h"
#include "graphics/sprites.h"
#include "platform/host/picture/png_image.h"
#include "tests/game/screens.h"
#include "tests/support/temp_folder.h"

namespace {

// One scripted run through every screen, each kept as a PNG for a person to look at: the title's
// prompt, the ready screen, a game with a shot in flight, the quit question, the game over, the
// name being typed and the table read back.
TEST(Screenshots, EveryScreenOfOneRun) {
  TempFolder folder;
  CopyDataFile(folder.Path());
  std::map<std::string, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> frames;
  auto keep = [&](ScreenStep step) {
    step.onReached = [&frames, name = step.name](const DisplayFrame& frame) {
      frames[name] = {{frame.pixels.begin(), frame.pixels.end()},
                      {frame.palette.begin(), frame.palette.end()}};
    };
    return step;
  };
  std::vector<ScreenStep> steps;
  // The prompt glides once both zooms (one frame a column of each logo) and the credit line's
  // 180 frames are over.
  steps.push_back(keep(Step("title", [](const DisplayFrame&, int n) {
    const int zooms = SpriteWidth(SpriteAt(SpriteSlot::kFirstLogo)) +
                      SpriteWidth(SpriteAt(SpriteSlot::kSecondLogo));
    return n >= zooms + 180 + 130;
  })));
  ScreenStep ready = keep(Step("ready", ScreenAfter(Screen::ReadyWaiting), "key 1 Enter"));
  ready.enterEveryFrames = 20;
  steps.push_back(ready);
  steps.push_back(keep(Step("play start", ScreenAfter(Screen::Play), "key 1 M Space")));
  steps.push_back(keep(Step("play", ScreenAfter(Screen::Play, 20), "key 1 Esc")));
  steps.push_back(keep(Step("quit dialog", After(60), "key 1 n K G")));
  steps.push_back(keep(Step("curtain down", [](const DisplayFrame& frame, int) {
    return PixelOf(frame, 0, 0) == 22 && PixelOf(frame, 319, 199) == 22;
  })));
  steps.push_back(keep(Step("game over", After(100))));
  steps.push_back(
      keep(Step("name entry", ScreenAfter(Screen::NameEntry), "key 1 \"ZE DA SILVA\"")));
  steps.push_back(keep(Step("name typed", After(40), "key 1 Enter")));
  steps.push_back(keep(Step("high scores", ScreenAfter(Screen::HighScores, 450), "stop 3")));
  const RunResult result = PlayProgram(folder.Path(), steps);
  EXPECT_EQ(result.exitCode, 255);
  ASSERT_EQ(result.stepsReached.size(), 10u);

  const std::filesystem::path out = SPINDROPPER_SCREENSHOT_DIR;
  std::filesystem::create_directories(out);
  for (const char* name :
       {"title", "ready", "play", "quit dialog", "game over", "name typed", "high scores"}) {
    const auto& [pixels, palette] = frames.at(name);
    std::string file = name;
    for (char& c : file) c = c == ' ' ? '_' : c;
    std::string error;
    EXPECT_TRUE(
        WritePng(out / (file + ".png"), PalettedImage{320, 200, pixels, palette}, 2, &error))
        << error;
  }
}

}  // namespace
