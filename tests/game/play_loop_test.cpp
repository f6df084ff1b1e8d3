#include "game/play_loop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/clock.h"
#include "platform/services/bios_keyboard.h"
#include "platform/services/random.h"
#include "sound/sound_card.h"
#include "tests/game/play_fixture.h"

namespace {

class PlayLoopTest : public ::testing::Test {
 protected:
  void Run(const std::function<void()>& body) {
    EXPECT_EQ(RunWithTestSprites(host, body), 0) << host.ConsoleText();
  }
  VirtualHost host;
};

std::string Text(const ShortText& text) { return text.Utf8(); }

TEST_F(PlayLoopTest, SpidersMayDropOnlyInFramesWhoseCountTheDivisorDivides) {
  const struct {
    uint8_t dropDivisor;
    std::set<int> dropFrames;
  } cases[] = {
      {20, {0, 20, 40, 60, 80, 100}},
      {7, {0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98}},
      {1, {}},  // every frame, filled in below
  };
  for (const auto& c : cases) {
    std::set<int> expected = c.dropFrames;
    if (c.dropDivisor == 1) {
      for (int f = 0; f <= 100; ++f) expected.insert(f);
    }
    std::set<int> dropFrames;
    std::vector<int> counts;
    Run([&] {
      PlayState state;
      state.dropDivisor = c.dropDivisor;
      // Two whole cycles and the first frame of a third: 1, 2, ... 100, 0, 1, ... 100, 0, 1.
      for (int frame = 0; frame < 203; ++frame) {
        state.spiderY = {};
        const int draws = RandomDrawsOf([&] { ComposeFrame(state); });
        counts.push_back(state.frameCount);
        // A picture for each spider every frame; a drop chance adds a draw for each spider and
        // one more for each that drops.
        if (draws == kSpiderCount) continue;
        EXPECT_GE(draws, 2 * kSpiderCount);
        dropFrames.insert(state.frameCount);
      }
    });
    EXPECT_EQ(dropFrames, expected) << int(c.dropDivisor);
    ASSERT_EQ(counts.size(), 203u);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[99], 100);
    EXPECT_EQ(counts[100], 0);  // 100 and 0 follow each other: two drop chances in a row
    EXPECT_EQ(counts[101], 1);
    EXPECT_EQ(counts[201], 0);
  }
}

TEST_F(PlayLoopTest, EachSpiderDrawsItsPictureThenItsDrop) {
  // The random draws in a drop frame come spider by spider: the picture, the drop chance, and the
  // drop's size only for a spider that drops and is not on the floor.
  Run([&] {
    PlayState state;
    state.frameCount = 19;  // the next frame is 20, a drop chance
    for (int s = 0; s < kSpiderCount; ++s) state.spiderY[std::size_t(s)] = uint8_t(10 * s);
    state.spiderY[3] = kFloorY;
    state.spiderY[4] = 174;
    const auto before = state.spiderY;

    SeedRandom(777);
    std::vector<int> pictures;
    auto expected = before;
    for (auto& y : expected) {
      pictures.push_back(RandomBelow(2));
      if (RandomBelow(4) == 1) {
        if (y < kFloorY) y = uint8_t(y + RandomBelow(3) + 1);
        if (y >= kFloorY) y = kFloorY;
      }
    }
    SeedRandom(777);
    ComposeFrame(state);
    EXPECT_EQ(state.spiderY, expected);
    EXPECT_NE(state.spiderY, before) << "the seed should let some spider drop";
    int onFloor = 0;
    for (int s = 0; s < kSpiderCount; ++s) {
      onFloor += expected[std::size_t(s)] == kFloorY;
      // Each spider is drawn where it stood before its drop, with its own picture.
      EXPECT_EQ(PixelAt(WorkPage(), SpiderX(s) + 9, before[std::size_t(s)] + 1),
                SpriteColour(pictures[std::size_t(s)]))
          << s;
      // Its thread hangs from the top of the page down to the spider.
      EXPECT_EQ(PixelAt(WorkPage(), ThreadX(s), 0), s == 0 ? SpriteColour(pictures[0]) : 2) << s;
    }
    EXPECT_EQ(state.floorCount, onFloor);
  });
}

TEST_F(PlayLoopTest, HitSpidersAreKnockedBackTenRowsOrToTheTop) {
  const struct {
    uint8_t spiderY;
    int32_t shotY;  // before this frame's move of 2 rows up
    uint8_t after;
    bool hit;
  } cases[] = {
      {11, 20, 0, true},
      {12, 20, 2, true},
      {0, 2, 0, true},
      {100, 120, 90, true},
      {100, 102, 90, true},
      {100, 101, 100, false},  // the shot's top is above the spider
      {100, 118, 90, true},
      {100, 121, 100, false},                // the shot's top is below the spider's box
      {kFloorY, kNewShotY, kFloorY, false},  // a spider on the floor is out of reach
  };
  for (const auto& c : cases) {
    Run([&] {
      PlayState state;
      state.spiderY.fill(kFloorY);  // the others out of reach
      state.spiderY[5] = c.spiderY;
      state.shots[0] = Shot{true, uint16_t(SpiderX(5)), c.shotY};
      ComposeFrame(state);
      EXPECT_EQ(state.spiderY[5], c.after) << int(c.spiderY) << " " << c.shotY;
      EXPECT_EQ(state.shots[0].active, !c.hit) << int(c.spiderY) << " " << c.shotY;
      EXPECT_EQ(state.shots[0].y, c.shotY - 2);
    });
  }
}

TEST_F(PlayLoopTest, OneShotCanHitTwoNeighbours) {
  const struct {
    uint16_t shotX;
    std::set<int> hit;  // spiders counted from 1
  } cases[] = {
      {7, {1}},  // the cannon's left stop reaches only the first spider
      {15, {1}},         {16, {1, 2}},         {26, {1, 2}},
      {27, {2}},         {18 * 8 - 2, {8, 9}}, {18 * 8 + 8, {8, 9}},
      {18 * 8 + 9, {9}}, {295, {16, 17}},  // the right stop reaches the last two
  };
  for (const auto& c : cases) {
    Run([&] {
      PlayState state;
      state.spiderY.fill(50);
      state.shots[0] = Shot{true, c.shotX, 60};
      ComposeFrame(state);
      std::set<int> hit;
      for (int s = 0; s < kSpiderCount; ++s) {
        if (state.spiderY[std::size_t(s)] == 40) hit.insert(s + 1);
      }
      EXPECT_EQ(hit, c.hit) << c.shotX;
      EXPECT_FALSE(state.shots[0].active);
    });
  }
}

TEST_F(PlayLoopTest, ShotsFlyTwoRowsAFrameAndLeaveAboveTheTop) {
  Run([&] {
    PlayState state;
    state.shotCount = 3;
    state.shots[0] = Shot{true, 100, 3};
    state.shots[1] = Shot{true, 200, 1};
    state.shots[2] = Shot{true, 150, 157};
    state.shots[3] = Shot{true, 150, 100};  // above shotCount: never moved or drawn
    state.spiderY.fill(kFloorY);            // out of every shot's reach
    ComposeFrame(state);
    EXPECT_TRUE(state.shots[0].active);
    EXPECT_EQ(state.shots[0].y, 1);
    EXPECT_FALSE(state.shots[1].active);
    EXPECT_EQ(state.shots[1].y, -1);
    EXPECT_EQ(state.shots[2].y, 155);
    EXPECT_EQ(state.shots[3].y, 100);
    // Drawn where they stood before the move, with the shot frame.
    EXPECT_EQ(PixelAt(WorkPage(), 153, 158), SpriteColour(SpriteSlot::kShot1));
    EXPECT_EQ(PixelAt(WorkPage(), 153, 101), 0);
  });
}

TEST_F(PlayLoopTest, FireAnimationLaunchesIntoTheFirstFreeSlotWithTheShotSound) {
  const struct {
    int activeSlots;  // slots 1 to this many already fly
    bool launched;
  } cases[] = {{0, true}, {9, true}, {10, false}};
  for (const auto& c : cases) {
    VirtualHost local;
    const int exitCode = RunWithTestSprites(local, [&] {
      ASSERT_TRUE(ProbeSoundCard(2));
      PlayState state;
      state.spiderY.fill(0);
      state.shotCount = 10;
      state.cannonX = 77;
      for (int i = 0; i < c.activeSlots; ++i) state.shots[std::size_t(i)] = Shot{true, 200, 150};
      state.firing = true;
      state.frameCount = 1;
      std::vector<uint8_t> frames;
      // Frames 2 to 11: the animation steps in frames 3, 6 and 9 and ends in frame 12.
      for (int frame = 2; frame <= 12; ++frame) {
        ComposeFrame(state);
        frames.push_back(state.cannonFrame);
      }
      EXPECT_EQ(frames, (std::vector<uint8_t>{1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 1}));
      EXPECT_FALSE(state.firing);
      const Shot& slot = state.shots[std::size_t(c.activeSlots < 10 ? c.activeSlots : 9)];
      if (c.launched) {
        EXPECT_TRUE(slot.active);
        EXPECT_EQ(slot.x, 77);
        EXPECT_EQ(slot.y, kNewShotY);
      } else {
        EXPECT_EQ(slot.x, 200);
      }
    });
    EXPECT_EQ(exitCode, 0) << local.ConsoleText();
    if (c.launched) {
      ASSERT_EQ(local.Samples().size(), 1u) << c.activeSlots;
      EXPECT_EQ(local.Samples()[0].samples.size(), 2748u);
      // 11000 Hz asked; the DSP's time constant 256 - 1000000 div 11000 plays it at 1000000 / 90.
      EXPECT_EQ(local.Samples()[0].rateHz, 11111u);
    } else {
      // All ten fly: the animation has run, but no shot and no sound come.
      EXPECT_TRUE(local.Samples().empty());
    }
  }
}

TEST_F(PlayLoopTest, KeysSteerFireAndJumpToTheTopLevel) {
  const struct {
    uint8_t character, scanCode;
    Direction direction;
    uint16_t cannonX;
    bool firing;
    uint8_t dropDivisor;
  } cases[] = {
      {'M', 0x32, Direction::Right, 152, false, 20}, {0, 77, Direction::Right, 152, false, 20},
      {'K', 0x25, Direction::Left, 148, false, 20},  {0, 75, Direction::Left, 148, false, 20},
      {'P', 0x19, Direction::None, 150, false, 20},  {0, 80, Direction::None, 150, false, 20},
      {'H', 0x23, Direction::None, 150, false, 20},  {0, 72, Direction::None, 150, false, 20},
      {' ', 0x39, Direction::Left, 148, true, 20},   {0, 32, Direction::Left, 148, true, 20},
      {'G', 0x22, Direction::Left, 148, false, 1},   {0, 71, Direction::Left, 148, false, 1},
      {'m', 0x32, Direction::Left, 148, false, 20},  {'g', 0x22, Direction::Left, 148, false, 20},
      {'k', 0x25, Direction::Left, 148, false, 20},  {0, 1, Direction::Left, 148, false, 20},
  };
  for (const auto& c : cases) {
    Run([&] {
      PlayState state;
      state.direction = Direction::Left;
      PushKeystroke(c.character, c.scanCode);
      PushKeystroke('M', 0x32);  // a second key waits for the next frame
      EXPECT_FALSE(PlayFrame(state));
      EXPECT_EQ(state.direction, c.direction) << int(c.character) << "/" << int(c.scanCode);
      EXPECT_EQ(state.cannonX, c.cannonX) << int(c.character) << "/" << int(c.scanCode);
      EXPECT_EQ(state.firing, c.firing) << int(c.character) << "/" << int(c.scanCode);
      EXPECT_EQ(state.dropDivisor, c.dropDivisor) << int(c.character) << "/" << int(c.scanCode);
      EXPECT_TRUE(KeyAvailable());
    });
  }
}

TEST_F(PlayLoopTest, TheCannonStopsAtItsEnds) {
  Run([&] {
    PlayState state;
    state.direction = Direction::Left;
    std::vector<uint16_t> left;
    for (int frame = 0; frame < 75; ++frame) {
      PlayFrame(state);
      left.push_back(state.cannonX);
    }
    EXPECT_EQ(left[0], 148);
    EXPECT_EQ(left[70], 8);
    EXPECT_EQ(left[71], 7);
    EXPECT_EQ(left[74], 7);
    state.direction = Direction::Right;
    for (int frame = 0; frame < 150; ++frame) PlayFrame(state);
    EXPECT_EQ(state.cannonX, 295);
    EXPECT_EQ(PixelAt(VisiblePage(), 295 + 17, 175), SpriteColour(SpriteSlot::kCannonRest));
  });
}

TEST_F(PlayLoopTest, LevelRisesEveryTwentyClockSeconds) {
  const struct {
    uint8_t levelSeconds, shotCount, dropDivisor;
    uint8_t levelSecondsAfter, shotCountAfter, dropDivisorAfter;
  } cases[] = {
      {19, 1, 20, 19, 1, 20}, {20, 1, 20, 0, 2, 19}, {200, 3, 18, 0, 4, 17},
      {20, 9, 2, 0, 10, 1},   {20, 10, 1, 0, 10, 1}, {20, 4, 1, 0, 5, 1},
  };
  for (const auto& c : cases) {
    Run([&] {
      ResetClock();
      PlayState state;
      Clock().levelSeconds = c.levelSeconds;
      state.shotCount = c.shotCount;
      state.dropDivisor = c.dropDivisor;
      ComposeFrame(state);
      EXPECT_EQ(Clock().levelSeconds, c.levelSecondsAfter);
      EXPECT_EQ(state.shotCount, c.shotCountAfter);
      EXPECT_EQ(state.dropDivisor, c.dropDivisorAfter);
    });
  }
}

TEST_F(PlayLoopTest, PanelShowsTheClockLevelShotsAndSpidersOnTheFloor) {
  Run([&] {
    ResetClock();
    PlayState state;
    EXPECT_EQ(Text(PanelText(state)), "TEMPO: 00:00.00  LEVEL:01  N.TIROS:01   ARANHAS :00");
    Clock().hours = 1;
    Clock().minutes = 2;
    Clock().seconds = 59;
    state.dropDivisor = 1;
    state.shotCount = 10;
    state.floorCount = 9;
    EXPECT_EQ(Text(PanelText(state)), "TEMPO: 01:02.59  LEVEL:20  N.TIROS:10   ARANHAS :09");
    ComposeFrame(state);
    for (int y = 193; y < 200; ++y) {
      for (int x = 0; x < 320; x += 7) EXPECT_EQ(PixelAt(WorkPage(), x, y), 18);
    }
  });
}

TEST_F(PlayLoopTest, TheFrameOfTheEighthSpiderIsShownBeforeTheGameIsLost) {
  std::vector<uint8_t> shown;
  host.onPresent = [&](const DisplayFrame& frame) {
    shown.assign(frame.pixels.begin(), frame.pixels.end());
  };
  Run([&] {
    SeedRandom(1);
    PlayState state;
    state.dropDivisor = 1;
    for (int s = 0; s < 7; ++s) state.spiderY[std::size_t(s)] = kFloorY;
    state.spiderY[7] = 174;
    int frames = 0;
    while (!PlayFrame(state)) {
      ASSERT_EQ(state.floorCount, 7);
      ASSERT_LT(++frames, 1000);
    }
    EXPECT_EQ(state.floorCount, 8);
    EXPECT_EQ(state.spiderY[7], kFloorY);
    EXPECT_EQ(Text(PanelText(state)), "TEMPO: 00:00.00  LEVEL:20  N.TIROS:01   ARANHAS :08");
    // The frame shown last is the one just composed, with the eighth spider drawn where it stood.
    const std::vector<uint8_t> work(WorkPage().begin(), WorkPage().end());
    EXPECT_EQ(shown, work);
    EXPECT_NE(PixelAt(WorkPage(), SpiderX(7) + 9, 174), 0);
  });
}

TEST_F(PlayLoopTest, StartOfAGameResetsTheStateAndStartsTheClock) {
  Run([&] {
    ResetClock();
    PlayState state;
    state.cannonX = 9;
    state.spiderY.fill(100);
    state.shots[4] = Shot{true, 5, 6};
    state.dropDivisor = 3;
    state.shotCount = 7;
    state.frameCount = 55;
    state.firing = true;
    state.cannonFrame = 3;
    state.direction = Direction::Right;
    Clock().minutes = 4;
    Clock().ticks = 9;
    Clock().levelSeconds = 17;
    Clock().frozen = true;
    PushKeystroke('a', 0x1E);
    StartGame(state);
    const PlayState fresh;
    EXPECT_EQ(state.cannonX, fresh.cannonX);
    EXPECT_EQ(state.spiderY, fresh.spiderY);
    EXPECT_FALSE(state.shots[4].active);
    EXPECT_EQ(state.dropDivisor, 20);
    EXPECT_EQ(state.shotCount, 1);
    EXPECT_EQ(state.frameCount, 0);
    EXPECT_FALSE(state.firing);
    EXPECT_EQ(state.cannonFrame, 1);
    EXPECT_EQ(state.direction, Direction::None);
    EXPECT_EQ(Clock().minutes, 0);
    EXPECT_EQ(Clock().levelSeconds, 0);
    EXPECT_EQ(Clock().ticks, 9);  // the fraction of a second carries over
    EXPECT_FALSE(Clock().frozen);
    EXPECT_FALSE(KeyAvailable());
    EXPECT_EQ(PixelAt(BackdropPage(), 0, 0), SpriteColour(SpriteSlot::kPlayBackdrop));
  });
}

}  // namespace
