#pragma once
// The game itself: seventeen spiders drop on their threads, the cannon moves along the floor and
// fires shots up, and a shot that meets a spider knocks it 10 pixels back up. One frame is drawn
// per display refresh; all speeds are per frame.

#include <array>
#include <cstdint>

#include "platform/services/short_text.h"

inline constexpr int kSpiderCount = 17;
inline constexpr int kShotSlots = 10;
inline constexpr uint8_t kFloorY = 175;  // the highest spiderY: the spider is on the floor
inline constexpr uint16_t kCannonLeftStop = 7;
inline constexpr uint16_t kCannonRightStop = 295;
inline constexpr int32_t kNewShotY = 157;
inline constexpr uint8_t kSpidersToLose = 8;
// The drop divisor of a new game, level 1; it comes down by one every 20 seconds, to 1.
inline constexpr uint8_t kFirstDropDivisor = 20;

enum class Direction : uint8_t { None, Right, Left };

struct Shot {
  bool active = false;
  uint16_t x = 0;  // left edge of the shot sprite
  int32_t y = 0;   // top edge of the shot sprite
};

// Spider 1 is spiderY[0] and shot slot 1 is shots[0]: the arrays count from 0.
struct PlayState {
  uint16_t cannonX = 150;  // left edge of the cannon, kept within 7 to 295
  Direction direction = Direction::None;
  uint8_t cannonFrame = 1;  // 1 at rest, 2 to 4 while firing
  bool firing = false;
  uint8_t frameCount = 0;  // 0 to 100, then 0 again
  // Spiders drop only in frames whose frameCount it divides; see Level.
  uint8_t dropDivisor = kFirstDropDivisor;
  uint8_t shotFrame = 1;                        // 1 or 2
  uint8_t shotCount = 1;                        // shot slots 1 to shotCount are in use
  std::array<uint8_t, kSpiderCount> spiderY{};  // top edge of each spider
  std::array<Shot, kShotSlots> shots{};
  uint8_t floorCount = 0;  // spiders on the floor, counted afresh every frame
  uint8_t key = 0;         // the key read in this frame, 0 when none
};

// The panel under the play field: a band of one colour from row 193 down, the panel's line on it.
inline constexpr uint8_t kPanelColour = 18;
inline constexpr int16_t kPanelTop = 193;

// The level the panel shows, 1 to 20: one for each step the drop divisor has come down.
constexpr uint8_t Level(const PlayState& state) {
  return uint8_t(kFirstDropDivisor + 1 - state.dropDivisor);
}

// Left edge of spider s (0 to 16) and the column of its thread.
constexpr int16_t SpiderX(int spider) { return int16_t(7 + 18 * spider); }
constexpr int16_t ThreadX(int spider) { return int16_t(16 + 18 * spider); }

// The box a shot's top-left corner must touch to hit spider s standing at spiderY: from one
// column left of the spider's picture, 21 columns wide, and the 19 rows from the spider's top.
// Both ends are in the box.
struct SpiderHitBox {
  uint16_t left = 0;
  uint16_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
};
constexpr SpiderHitBox HitBoxOfSpider(int spider, uint8_t spiderY) {
  const uint16_t left = uint16_t(SpiderX(spider) - 1);
  return SpiderHitBox{left, uint16_t(left + 20), int32_t(spiderY), int32_t(spiderY) + 18};
}

// Whether a shot with its top-left at (x, y) meets spider s (0 to 16) standing at spiderY.
bool ShotHitsSpider(uint16_t x, int32_t y, int spider, uint8_t spiderY);

// "TEMPO: 00:00.00  LEVEL:01  N.TIROS:01   ARANHAS :00" from the clock and the state.
ShortText PanelText(const PlayState& state);

// The start of a game: keys flushed, the state and the clock reset, the backdrop drawn.
void StartGame(PlayState& state);
// Frame steps up to the panel: the level step, the counters, and the whole picture composed on
// the work page with the spiders' drops, the shots and their hits, the cannon and its fire.
void ComposeFrame(PlayState& state);
// One whole frame: composed, shown, at most one key read and acted on (Esc runs the quit dialog),
// the cannon moved. Returns true when the game is lost; the frame has then been shown.
bool PlayFrame(PlayState& state);

// Never returns: game after game, each ending in the game-over sequence.
[[noreturn]] void PlayLoop();
