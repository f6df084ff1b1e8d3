#include "game/play_loop.h"

#include "game/clock.h"
#include "game/game_assets.h"
#include "game/quit_and_game_over.h"
#include "graphics/display.h"
#include "graphics/lines.h"
#include "graphics/sprites.h"
#include "input/keyboard_helpers.h"
#include "platform/host/keyboard/bios_keys.h"
#include "platform/services/bios_keyboard.h"
#include "platform/services/random.h"
#include "sound/sound_card.h"
#include "text/draw_text.h"
#include "text/fonts.h"

namespace {

constexpr uint8_t kThreadColour = 2;
constexpr uint8_t kKnockBackPixels = 10;
constexpr uint8_t kLevelSecondsPerStep = 20;
constexpr uint8_t kMostShots = 10;
constexpr uint8_t kLastFrameCount = 100;

// Key codes: the character of an ordinary key, or the scan code of an extended key. An arrow's
// scan code is also the code of a capital letter, which therefore steers as well.
constexpr uint8_t kKeyRight = ScanCode::kRight;  // right arrow, "M"
constexpr uint8_t kKeyLeft = ScanCode::kLeft;    // left arrow, "K"
constexpr uint8_t kKeyDown = ScanCode::kDown;    // down arrow, "P"
constexpr uint8_t kKeyUp = ScanCode::kUp;        // up arrow, "H"
constexpr uint8_t kKeyFire = BiosCharacter::kSpace;
constexpr uint8_t kKeyEscape = BiosCharacter::kEscape;
constexpr uint8_t kKeyTopLevel = ScanCode::kHome;  // Home, "G"
static_assert(kKeyRight == 'M' && kKeyLeft == 'K' && kKeyDown == 'P' && kKeyUp == 'H' &&
              kKeyTopLevel == 'G');

void DrawSpidersAndDrop(PlayState& state) {
  Page work = WorkPage();
  state.floorCount = 0;
  for (int spider = 0; spider < kSpiderCount; ++spider) {
    uint8_t& y = state.spiderY[std::size_t(spider)];
    DrawLine(ThreadX(spider), 0, ThreadX(spider), y, kThreadColour, work);
    // Each spider's picture is chosen afresh every frame, which makes them twitch.
    const int picture = RandomBelow(2);
    PutSprite(SpiderX(spider), y, SpriteAt(SpriteSlot::kSpider1 + picture), work);
    // No random number is drawn for the drop in the frames between drop chances.
    if (state.frameCount % state.dropDivisor == 0 && RandomBelow(4) == 1) {
      if (y < kFloorY) y = uint8_t(y + RandomBelow(3) + 1);
      if (y >= kFloorY) y = kFloorY;
    }
    if (y == kFloorY) ++state.floorCount;
  }
}

void DrawAndMoveShots(PlayState& state) {
  Page work = WorkPage();
  for (int slot = 0; slot < state.shotCount; ++slot) {
    Shot& shot = state.shots[std::size_t(slot)];
    if (!shot.active) continue;
    PutSprite(int16_t(shot.x), int16_t(shot.y), SpriteAt(SpriteSlot::kShot1 - 1 + state.shotFrame),
              work);
    shot.y -= 2;
    if (shot.y < 0) shot.active = false;
    // The test goes on through all seventeen spiders after a hit, so one shot between two
    // neighbours can knock both back in the same frame. The game has always played so.
    for (int spider = 0; spider < kSpiderCount; ++spider) {
      uint8_t& spiderY = state.spiderY[std::size_t(spider)];
      if (!ShotHitsSpider(shot.x, shot.y, spider, spiderY)) continue;
      spiderY = spiderY <= kKnockBackPixels + 1 ? 0 : uint8_t(spiderY - kKnockBackPixels);
      shot.active = false;
    }
  }
}

// Runs only every third frame while firing: the cannon passes its fire frames and the shot leaves
// at the end, from where the cannon stands then, into the first free slot in use.
void RunFireAnimation(PlayState& state) {
  if (!state.firing || state.frameCount % 3 != 0) return;
  if (state.cannonFrame == 4) {
    state.firing = false;
  } else {
    ++state.cannonFrame;
  }
  if (state.firing) return;
  state.cannonFrame = 1;
  for (int slot = 0; slot < state.shotCount; ++slot) {
    Shot& shot = state.shots[std::size_t(slot)];
    if (shot.active) continue;
    const GameAssets& assets = Assets();
    PlaySample(assets.shotSample, ResourceFile::kShotSampleBytes, kShotSampleRateHz);
    shot.active = true;
    shot.x = state.cannonX;
    shot.y = kNewShotY;
    return;
  }
}

uint8_t ReadFrameKey() {
  if (!KeyAvailable()) return 0;
  const uint8_t code = ReadKeyCode();
  // An extended key arrives as 0 and then its scan code.
  return code == BiosCharacter::kExtended ? ReadKeyCode() : code;
}

}  // namespace

bool ShotHitsSpider(uint16_t x, int32_t y, int spider, uint8_t spiderY) {
  // Either of the shot's top corners in the box's columns, 8 columns apart; only the shot's top
  // edge is tested against the box's rows.
  const SpiderHitBox box = HitBoxOfSpider(spider, spiderY);
  const uint16_t shotRight = uint16_t(x + 8);
  const bool columns =
      (box.left <= x && x <= box.right) || (box.left <= shotRight && shotRight <= box.right);
  const bool rows = box.top <= y && y <= box.bottom;
  return columns && rows;
}

ShortText PanelText(const PlayState& state) {
  const GameClock& clock = Clock();
  return "TEMPO: " + TwoDigitText(clock.hours) + ":" + TwoDigitText(clock.minutes) + "." +
         TwoDigitText(clock.seconds) + "  LEVEL:" + TwoDigitText(Level(state)) +
         "  N.TIROS:" + TwoDigitText(state.shotCount) +
         "   ARANHAS :" + TwoDigitText(state.floorCount);
}

void StartGame(PlayState& state) {
  RequestKeys(KeyRequest{KeysWanted::kPlay, {}});
  FlushKeys();
  state.shots = {};
  state.spiderY = {};
  state.cannonX = 150;
  ClearPage(VisiblePage(), 0);
  ClearPage(WorkPage(), 0);
  ClearPage(BackdropPage(), 0);
  PutSprite(0, 0, SpriteAt(SpriteSlot::kPlayBackdrop), BackdropPage());
  GameClock& clock = Clock();
  clock.hours = 0;
  clock.minutes = 0;
  clock.seconds = 0;
  state.key = 0;
  state.direction = Direction::None;
  state.firing = false;
  state.cannonFrame = 1;
  state.frameCount = 0;
  state.dropDivisor = kFirstDropDivisor;
  state.shotFrame = 1;
  state.shotCount = 1;
  // The clock runs from here; its ticks carry over from before, so the first second of a game
  // lasts between 1 and 18 ticks.
  clock.frozen = false;
  clock.levelSeconds = 0;
}

void ComposeFrame(PlayState& state) {
  GameClock& clock = Clock();
  if (clock.levelSeconds >= kLevelSecondsPerStep) {
    clock.levelSeconds = 0;
    if (state.shotCount < kMostShots) ++state.shotCount;
    if (state.dropDivisor >= 2) --state.dropDivisor;
  }
  if (++state.frameCount > kLastFrameCount) state.frameCount = 0;
  if (state.frameCount % 20 == 0) state.shotFrame = state.shotFrame == 1 ? 2 : 1;

  Page work = WorkPage();
  CopyPage(BackdropPage(), work);
  DrawSpidersAndDrop(state);
  DrawAndMoveShots(state);
  PutSprite(int16_t(state.cannonX), kFloorY,
            SpriteAt(SpriteSlot::kCannonRest - 1 + state.cannonFrame), work);
  RunFireAnimation(state);

  FillBox(0, kPanelTop, kPageWidth, kPageHeight, kPanelColour, work);
  DrawText(2, 194, PanelText(state), kSmallFont, work, kOnePixelApart, kTransparentCells,
           kNoColourOffset);
}

bool PlayFrame(PlayState& state) {
  ComposeFrame(state);
  CopyPage(WorkPage(), VisiblePage());
  WaitRetrace();

  state.key = ReadFrameKey();
  switch (state.key) {
    case kKeyRight: state.direction = Direction::Right; break;
    case kKeyLeft: state.direction = Direction::Left; break;
    case kKeyDown:
    case kKeyUp: state.direction = Direction::None; break;
    case kKeyFire:
      if (!state.firing) state.firing = true;
      break;
    case kKeyEscape:
      QuitDialog();
      RequestKeys(KeyRequest{KeysWanted::kPlay, {}});  // the quit declined: the game goes on
      break;
    default: break;
  }

  if (state.direction == Direction::Right) state.cannonX = uint16_t(state.cannonX + 2);
  if (state.direction == Direction::Left) state.cannonX = uint16_t(state.cannonX - 2);
  if (state.cannonX < kCannonLeftStop) state.cannonX = kCannonLeftStop;
  if (state.cannonX > kCannonRightStop) state.cannonX = kCannonRightStop;

  if (state.floorCount >= kSpidersToLose) return true;
  // The top level at once; the level steps after it raise only the shots.
  if (state.key == kKeyTopLevel) state.dropDivisor = 1;
  return false;
}

void PlayLoop() {
  PlayState state;
  for (;;) {
    StartGame(state);
    while (!PlayFrame(state)) {
    }
    GameOverSequence();
  }
}
