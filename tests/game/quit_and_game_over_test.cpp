// The quit question, the curtains and the game-over sequence, each run on its own as the program
// with small sprites and solid fonts of the tests' own, watched frame by frame as the host shows
// them: where things are drawn and how many retraces each part lasts.

#include "game/quit_and_game_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/clock.h"
#include "game/game_assets.h"
#include "game/high_scores.h"
#include "graphics/palette.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/core/timeline.h"
#include "platform/services/heap.h"
#include "sound/sound_card.h"
#include "tests/game/play_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The first row of the frame that holds a pixel of the colour; -1 when none does.
int TopRowOf(const DisplayFrame& frame, uint8_t colour) {
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (frame.pixels[std::size_t(y * kPageWidth + x)] == colour) return y;
    }
  }
  return -1;
}

bool RowsAre(const DisplayFrame& frame, int top, int bottom, uint8_t colour) {
  for (int y = std::max(top, 0); y <= std::min(bottom, kPageHeight - 1); ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      if (frame.pixels[std::size_t(y * kPageWidth + x)] != colour) return false;
    }
  }
  return true;
}

uint64_t RetraceNow() { return RetraceIndexAt(MachineNowNs()); }

// The backdrop sprite of these tests: two rows whose even columns are colour 0, so that drawing
// it transparently leaves the page alone there.
constexpr uint8_t kBackdropInk = 50;
void MakeBackdropWithHoles() {
  Sprite& backdrop = Assets().sprites[std::size_t(SpriteSlot::kPlayBackdrop)];
  FreeSprite(backdrop);
  ASSERT_NE(AllocSprite(6, 2, backdrop), 0);
  const auto pixels = SpriteBlock(backdrop).subspan(4, 12);
  for (std::size_t at = 0; at < pixels.size(); ++at) pixels[at] = at % 2 == 0 ? 0 : kBackdropInk;
}

// What each frame shown during a test held: its retrace, where the ink of the texts begins and
// whether the game's clock stood still.
struct ShownFrame {
  uint64_t retrace = 0;
  int inkTop = -1;
  bool clockFrozen = false;
};

TEST(QuitDialog, TheQuestionSlidesDownToRow70AndANoRedrawsTheBackdropTransparently) {
  TempFolder folder;
  WriteSolidFonts(folder.Path());
  VirtualHost host;
  std::vector<ShownFrame> shown;
  host.onPresent = [&](const DisplayFrame& frame) {
    shown.push_back({frame.retraceIndex, TopRowOf(frame, kTextInk), Clock().frozen});
  };
  uint64_t start = 0;
  uint64_t returnedAt = 0;
  const int exitCode = RunWithTestSprites(
      host,
      [&] {
        LoadSolidFonts();
        MakeBackdropWithHoles();
        // The picture on the screen when Esc was pressed, and an older backdrop page.
        ClearPage(VisiblePage(), 77);
        ClearPage(BackdropPage(), 5);
        Clock().frozen = false;
        WaitRetrace();
        start = RetraceNow();
        // A key outside "sSnN" is swallowed; "n" answers.
        host.ScheduleKeyAtRetrace(start + 60, 'x', 45);
        host.ScheduleKeyAtRetrace(start + 61, 'n', 49);
        shown.clear();
        QuitDialog();
        returnedAt = RetraceNow();
        EXPECT_FALSE(Clock().frozen);
        // The backdrop went back over the picture taken at Esc: its colour-0 pixels let the
        // picture show through, its others cover it.
        for (int x = 0; x < 8; ++x) {
          for (int y = 0; y < 3; ++y) {
            const uint8_t expected = x < 6 && y < 2 && x % 2 == 1 ? kBackdropInk : 77;
            EXPECT_EQ(PixelAt(BackdropPage(), x, y), expected) << x << "," << y;
          }
        }
        EXPECT_EQ(PixelAt(BackdropPage(), 319, 199), 77);
      },
      ProgramOptions{folder.Path()});
  EXPECT_EQ(exitCode, 0) << host.ConsoleText();
  EXPECT_EQ(returnedAt, start + 61);

  // Each frame is drawn before its retrace and copied to the screen after it, so the screen
  // shows the question one retrace late: first at row 1, then two rows further each retrace,
  // at rest at row 70 from the 36th on.
  ASSERT_GE(shown.size(), 60u);
  EXPECT_EQ(shown[0].retrace, start + 1);
  EXPECT_EQ(shown[0].inkTop, -1);
  for (std::size_t k = 1; k < shown.size(); ++k) {
    EXPECT_EQ(shown[k].retrace, start + 1 + k);
    EXPECT_EQ(shown[k].inkTop, int(std::min<std::size_t>(1 + 2 * (k - 1), 70))) << k;
    EXPECT_TRUE(shown[k].clockFrozen) << k;
  }
}

TEST(QuitDialog, SFadesGreenThenBlueThenRedAndEndsTheProgram) {
  TempFolder folder;
  WriteSolidFonts(folder.Path());
  VirtualHost host;
  // The frames' colours: for each, whether all reds, greens and blues are 0.
  struct Colours {
    uint64_t retrace = 0;
    std::array<bool, 3> channelOff{};
  };
  std::vector<Colours> shown;
  host.onPresent = [&](const DisplayFrame& frame) {
    Colours colours{frame.retraceIndex, {true, true, true}};
    for (std::size_t at = 0; at < 768; ++at) {
      if (frame.palette[at] != 0) colours.channelOff[at % 3] = false;
    }
    shown.push_back(colours);
  };
  uint64_t answer = 0;
  const int exitCode = RunWithTestSprites(
      host,
      [&] {
        LoadSolidFonts();
        for (int index = 0; index < 256; ++index) SetPaletteEntry(uint8_t(index), 63, 63, 63);
        WaitRetrace();
        answer = RetraceNow() + 50;
        host.ScheduleKeyAtRetrace(answer, 'S', 31);
        shown.clear();
        QuitDialog();
      },
      ProgramOptions{folder.Path()});
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(host.ConsoleText().find(" Obrigado por jogar SPINDROPPER - QRX    "),
            std::string::npos);
  EXPECT_FALSE(host.DisplayIsOpen());

  auto firstWith = [&](int channel) {
    for (const Colours& colours : shown) {
      if (colours.channelOff[std::size_t(channel)]) return colours;
    }
    return Colours{};
  };
  const Colours greenOff = firstWith(1);
  const Colours blueOff = firstWith(2);
  const Colours redOff = firstWith(0);
  // 63 steps of one retrace each for green and blue, then 63 of two for red; each step's colours
  // show at the retrace after it.
  EXPECT_EQ(greenOff.retrace, answer + 64);
  EXPECT_FALSE(greenOff.channelOff[0] || greenOff.channelOff[2]);
  EXPECT_EQ(blueOff.retrace, greenOff.retrace + 63);
  EXPECT_FALSE(blueOff.channelOff[0]);
  EXPECT_EQ(redOff.retrace, blueOff.retrace + 126);
  // Half a second of black (35 retraces) before the text mode.
  ASSERT_FALSE(shown.empty());
  EXPECT_GE(shown.back().retrace, redOff.retrace + 34);
  EXPECT_LE(shown.back().retrace, redOff.retrace + 36);
}

TEST(Curtain, PaintsDownwardsOneRowARetraceUntilThePageIsOneColour) {
  VirtualHost host;
  // For each frame: the step it shows, and whether the rows above the step are painted and the
  // rows beyond its reach untouched.
  std::vector<uint64_t> retraces;
  std::vector<std::string> faults;
  uint64_t start = 0;
  uint64_t end = 0;
  host.onPresent = [&](const DisplayFrame& frame) {
    if (start == 0) return;
    retraces.push_back(frame.retraceIndex);
    const int step = int(frame.retraceIndex - start) - 26;
    if (!RowsAre(frame, 0, step - 1, 22))
      faults.push_back("not painted above " + std::to_string(step));
    if (!RowsAre(frame, step + 25, 199, 5))
      faults.push_back("painted below " + std::to_string(step));
  };
  EXPECT_EQ(RunWithTestSprites(host,
                               [&] {
                                 ClearPage(VisiblePage(), 5);
                                 WaitRetrace();
                                 start = RetraceNow();
                                 Curtain(22);
                                 end = RetraceNow();
                                 for (uint8_t pixel : VisiblePage()) ASSERT_EQ(pixel, 22);
                               }),
            0);
  // Steps -25 to 205, a retrace each.
  EXPECT_EQ(end - start, 231u);
  ASSERT_EQ(retraces.size(), 231u);
  EXPECT_EQ(retraces.back(), end);
  EXPECT_EQ(faults, std::vector<std::string>{});
}

TEST(GameOverSequence, SoundCurtainFallingTextPauseAndBlackCurtainBeforeTheTable) {
  TempFolder folder;
  WriteSolidFonts(folder.Path());
  VirtualHost host;
  struct Frame {
    uint64_t retrace = 0;
    int inkTop = -1;
    bool allCurtain = false;
    bool allBlack = false;
    bool clockFrozen = false;
    bool bands = false;              // the table's top band, colour 23, at the left
    std::vector<uint8_t> firstRows;  // rows 0 to 99, to tell two frames apart
  };
  std::vector<Frame> shown;
  bool watching = false;
  host.onPresent = [&](const DisplayFrame& frame) {
    if (!watching) return;
    shown.push_back({frame.retraceIndex, TopRowOf(frame, kTextInk), RowsAre(frame, 0, 199, 22),
                     RowsAre(frame, 0, 199, 0), Clock().frozen,
                     frame.pixels[24 * kPageWidth + 1] == 23,
                     std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.begin() + 32000)});
  };
  uint64_t start = 0;
  std::vector<uint8_t> sound(7942);
  for (std::size_t at = 0; at < sound.size(); ++at) sound[at] = uint8_t(at * 7 + 3);
  const int exitCode = RunWithTestSprites(
      host,
      [&] {
        LoadSolidFonts();
        ResetHighScores();
        ASSERT_TRUE(ProbeSoundCard(2));
        GameAssets& assets = Assets();
        assets.gameOverSample = HeapAlloc(uint16_t(sound.size()));
        std::copy(sound.begin(), sound.end(), MemoryBytes(assets.gameOverSample, 7942).begin());
        // A time of no length wins no place: the table waits for Enter, which never comes.
        GameClock& clock = Clock();
        clock = GameClock{};
        ClearPage(VisiblePage(), 5);
        WaitRetrace();
        start = RetraceNow();
        watching = true;
        GameOverSequence();
      },
      ProgramOptions{folder.Path()});
  EXPECT_EQ(exitCode, 255) << host.ConsoleText();

  // The game-over sound starts with the sequence, at its own rate.
  ASSERT_EQ(host.Samples().size(), 1u);
  EXPECT_EQ(host.Samples()[0].atNs, RetraceStartNs(start));
  EXPECT_EQ(host.Samples()[0].rateHz, 8000u);
  EXPECT_EQ(host.Samples()[0].samples, sound);

  auto at = [&](uint64_t retrace) -> const Frame& {
    for (const Frame& frame : shown) {
      if (frame.retrace == retrace) return frame;
    }
    static const Frame none;
    ADD_FAILURE() << "no frame at " << retrace - start;
    return none;
  };
  // The clock stands still from the first frame on.
  EXPECT_TRUE(at(start + 1).clockFrozen);
  // The curtain of colour 22, 231 retraces: the bottom row is still untouched at its 200th step,
  // and all is painted by its last.
  EXPECT_FALSE(at(start + 200).allCurtain);
  EXPECT_TRUE(at(start + 231).allCurtain);
  // "GAME OVER" falls from row 0 to row 80, a row a retrace.
  for (int y = 0; y <= 80; ++y) EXPECT_EQ(at(start + 232 + uint64_t(y)).inkTop, y) << y;
  // It stands for 1.5 s, 105 retraces and a little; the black curtain's first rows reach the
  // page with its second step.
  const Frame& resting = at(start + 312);
  for (uint64_t retrace = start + 313; retrace <= start + 418; ++retrace) {
    EXPECT_EQ(at(retrace).firstRows, resting.firstRows) << retrace - start;
  }
  EXPECT_NE(at(start + 419).firstRows, resting.firstRows);
  // The black curtain: 231 retraces from its first step.
  EXPECT_FALSE(at(start + 418 + 199).allBlack);
  EXPECT_TRUE(at(start + 418 + 230).allBlack);
  // Then the table's bands.
  EXPECT_FALSE(at(start + 418 + 230).bands);
  EXPECT_TRUE(shown.back().bands);
}

}  // namespace
