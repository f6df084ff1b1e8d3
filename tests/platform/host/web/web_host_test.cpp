// The web host against a page of the test's own: the keys the page takes from the browser and
// what they give, the waits that end at their deadline or at a key, the clock that stands still
// while the tab is hidden, frames through the palette, sound and stores. A whole game runs on it
// too, with and without a hidden minute in the middle of play.

#include "platform/host/web/web_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/core/timeline.h"
#include "platform/services/program.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A page whose clock moves only while the program sleeps, and on which things happen at set
// times of that clock: the player's keys, the tab hidden or shown.
class FakePage final : public WebPage {
 public:
  struct Happening {
    double atMs = 0;
    std::function<void()> action;
  };

  double nowMs = 1000;                // a page has been open a while when the program starts
  std::vector<Happening> happenings;  // in time order
  std::size_t nextHappening = 0;
  std::vector<double> sleeps;  // the wake times asked for
  bool ranOut = false;         // the program went on waiting after the last happening

  std::string console;
  std::vector<bool> canvasShown;
  // The canvas as the page paints it: only the changed rectangle of each frame.
  std::vector<uint32_t> canvas = std::vector<uint32_t>(320 * 200, 0xDEADBEEFu);
  std::vector<std::vector<uint32_t>> frames;  // the canvas after each frame, kept when keepFrames
  std::vector<CanvasRect> changes;            // kept when keepFrames
  bool keepFrames = true;
  std::size_t framesPut = 0;
  std::size_t unchangedFrames = 0;
  uint64_t paintedPixels = 0;
  std::size_t wrongCanvases = 0;  // frames after which the canvas was not the frame put
  bool audio = true;
  struct Sample {
    std::vector<uint8_t> bytes;
    uint32_t rateHz = 0;
  };
  std::vector<Sample> samples;
  std::vector<double> tones;
  std::vector<bool> audioSuspended;
  int stores = 0;

  void At(double atMs, std::function<void()> action) {
    happenings.push_back(Happening{atMs, std::move(action)});
  }

  double NowMs() override { return nowMs; }
  void SleepUntil(double wakeMs) override {
    sleeps.push_back(wakeMs);
    if (nextHappening < happenings.size() && happenings[nextHappening].atMs <= wakeMs) {
      Happening& next = happenings[nextHappening++];
      nowMs = std::max(nowMs, next.atMs);
      next.action();
      return;
    }
    // With nothing more to happen, a program still running a minute on never ends: stop it.
    const double lastMs = happenings.empty() ? 0 : happenings.back().atMs;
    if (std::isinf(wakeMs) || (nextHappening == happenings.size() && wakeMs > lastMs + 60'000)) {
      ranOut = true;
      throw ProgramExit{99};
    }
    nowMs = std::max(nowMs, wakeMs);
  }
  TimeOfDay LocalTime() override { return TimeOfDay{12, 34, 56, 78}; }
  void WriteConsole(std::string_view utf8) override { console += utf8; }
  void ShowCanvas(bool shown) override { canvasShown.push_back(shown); }
  void PutFrame(std::span<const uint32_t> rgba, CanvasRect changed) override {
    ++framesPut;
    if (changed.Empty()) {
      ++unchangedFrames;
    } else {
      EXPECT_TRUE(changed.x >= 0 && changed.y >= 0 && changed.x + changed.width <= 320 &&
                  changed.y + changed.height <= 200);
      for (int y = changed.y; y < changed.y + changed.height; ++y) {
        const std::size_t row = std::size_t(y) * 320;
        std::copy_n(rgba.begin() + std::ptrdiff_t(row + changed.x), changed.width,
                    canvas.begin() + std::ptrdiff_t(row + changed.x));
      }
      paintedPixels += uint64_t(changed.width) * uint64_t(changed.height);
    }
    if (!std::equal(canvas.begin(), canvas.end(), rgba.begin(), rgba.end())) ++wrongCanvases;
    if (keepFrames) {
      frames.push_back(canvas);
      changes.push_back(changed);
    }
  }
  bool HasAudio() override { return audio; }
  void PlaySample(std::span<const uint8_t> bytes, uint32_t rateHz) override {
    samples.push_back(Sample{{bytes.begin(), bytes.end()}, rateHz});
    if (!bytes.empty() && !audioSuspended.empty() && audioSuspended.back()) ++heardLate;
  }
  void SetTone(double frequencyHz) override {
    tones.push_back(frequencyHz);
    if (frequencyHz > 0 && !audioSuspended.empty() && audioSuspended.back()) ++heardLate;
  }
  void SuspendAudio(bool suspended) override { audioSuspended.push_back(suspended); }
  int heardLate = 0;  // sounds started while the audio was suspended
  void StoreFiles() override { ++stores; }
  struct KeysShown {
    KeysWanted wanted = KeysWanted::kNone;
    std::string answers;
    bool operator==(const KeysShown&) const = default;
  };
  std::vector<KeysShown> keysShown;
  void ShowKeys(KeysWanted wanted, std::string_view answersUtf8) override {
    keysShown.push_back(KeysShown{wanted, std::string(answersUtf8)});
  }
  std::vector<bool> screenStill;
  void ScreenStill(bool still) override { screenStill.push_back(still); }
};

std::vector<HostEvent> TakeEvents(WebHost& host) {
  std::vector<HostEvent> events;
  HostEvent event;
  while (host.NextEvent(event)) events.push_back(event);
  return events;
}

std::vector<Keystroke> TakeKeystrokes(WebHost& host) {
  std::vector<Keystroke> keystrokes;
  for (const HostEvent& event : TakeEvents(host)) {
    EXPECT_EQ(event.kind, HostEvent::Kind::Keystroke);
    keystrokes.push_back(Keystroke{event.character, event.scanCode});
  }
  return keystrokes;
}

struct KeyCase {
  const char* what;
  const char* code;
  const char* key;
  PageKeyModifiers modifiers;
  bool repeat;
  PageKeyAction action;
  std::vector<Keystroke> keystrokes;
};

TEST(WebHostKeys, ThePageTakesOnlyTheKeysTheGameCanRead) {
  const PageKeyModifiers none{};
  const PageKeyModifiers shift{.shift = true};
  const PageKeyModifiers ctrl{.ctrl = true};
  const PageKeyModifiers alt{.alt = true};
  const PageKeyModifiers meta{.meta = true};
  const PageKeyModifiers altGraph{.ctrl = true, .alt = true};
  const PageKeyModifiers numLock{.numLock = true};
  using enum PageKeyAction;
  const KeyCase cases[] = {
      {"Enter", "Enter", "Enter", none, false, Taken, {{13, 0x1C}}},
      {"keypad Enter", "NumpadEnter", "Enter", none, false, Taken, {{13, 0x1C}}},
      {"Esc", "Escape", "Escape", none, false, Taken, {{27, 0x01}}},
      {"Space, which would scroll the page", "Space", " ", none, false, Taken, {{' ', 0x39}}},
      {"Backspace, once the browser's back",
       "Backspace",
       "Backspace",
       none,
       false,
       Taken,
       {{8, 0x0E}}},
      {"a capital letter", "KeyG", "G", shift, false, Taken, {{'G', 0x22}}},
      {"a small letter", "KeyM", "m", none, false, Taken, {{'m', 0x32}}},
      {"a held arrow repeats", "ArrowRight", "ArrowRight", none, true, Taken, {{0, 77}}},
      {"Home", "Home", "Home", none, false, Taken, {{0, 71}}},
      {"the keypad's 7 without Num Lock", "Numpad7", "Home", none, false, Taken, {{0, 71}}},
      {"the keypad's 7 with Num Lock", "Numpad7", "7", numLock, false, Taken, {{'7', 0x47}}},
      {"an accented letter of the layout", "Quote", "ã", none, false, Taken, {{0xC6, 0x28}}},
      {"AltGr typing a character", "KeyQ", "@", altGraph, false, Taken, {{'@', 0x10}}},
      {"F5 reloads", "F5", "F5", none, false, LetThrough, {}},
      {"F11 is the browser's fullscreen", "F11", "F11", none, false, LetThrough, {}},
      {"F12 opens the browser's tools", "F12", "F12", none, false, LetThrough, {}},
      {"F1 with Shift", "F1", "F1", shift, false, LetThrough, {}},
      {"Ctrl+R", "KeyR", "r", ctrl, false, LetThrough, {}},
      {"Ctrl+Enter", "Enter", "Enter", ctrl, false, LetThrough, {}},
      {"Alt+Left, the browser's back", "ArrowLeft", "ArrowLeft", alt, false, LetThrough, {}},
      {"the system key with a letter", "KeyQ", "q", meta, false, LetThrough, {}},
      {"Shift alone", "ShiftLeft", "Shift", shift, false, LetThrough, {}},
      {"a dead key waits for its letter", "BracketLeft", "Dead", none, false, LetThrough, {}},
      {"a key without a name", "", "Unidentified", none, false, LetThrough, {}},
      {"Alt+Enter", "Enter", "Enter", alt, false, ToggleFullscreen, {}},
      {"Alt+Enter held down", "Enter", "Enter", alt, true, Taken, {}},
  };
  for (const KeyCase& c : cases) {
    FakePage page;
    WebHost host(page);
    EXPECT_EQ(host.KeyDown(c.code, c.key, c.modifiers, c.repeat), c.action) << c.what;
    std::vector<Keystroke> keystrokes;
    for (const HostEvent& event : TakeEvents(host)) {
      EXPECT_EQ(event.kind, HostEvent::Kind::Keystroke) << c.what;
      keystrokes.push_back(Keystroke{event.character, event.scanCode});
    }
    EXPECT_EQ(keystrokes, c.keystrokes) << c.what;
  }
}

TEST(WebHostKeys, CtrlBreakIsTheBreakKey) {
  FakePage page;
  WebHost host(page);
  EXPECT_EQ(host.KeyDown("Pause", "Cancel", PageKeyModifiers{.ctrl = true}, false),
            PageKeyAction::Taken);
  const std::vector<HostEvent> events = TakeEvents(host);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, HostEvent::Kind::Break);
  EXPECT_EQ(host.KeyDown("Pause", "Pause", PageKeyModifiers{}, false), PageKeyAction::LetThrough);
  EXPECT_TRUE(TakeEvents(host).empty());
}

// The page's field for the system keyboard: its text reaches the game through code page 850,
// whatever keys were pressed before it, and a character the code page lacks comes as "?".
TEST(WebHostKeys, TextFromTheSystemKeyboardIsTypedThroughCodePage850) {
  FakePage page;
  WebHost host(page);
  // An Enter just before would hold back the text of its own key press; the field's is not.
  host.KeyDown("Enter", "Enter", {}, false);
  TakeEvents(host);
  host.TypeText("Ana ç\xC3\x89\xF0\x9F\x95\xB7");  // "Ana çÉ" and a spider that code page 850 lacks
  const std::vector<Keystroke> keystrokes = TakeKeystrokes(host);
  const std::vector<Keystroke> expected = {{'A', 0x1E}, {'n', 0x31}, {'a', 0x1E}, {' ', 0x39},
                                           {0x87, 0},   {0x90, 0},   {'?', 0x35}};
  EXPECT_EQ(keystrokes, expected);
}

// A gamepad of the browser's standard layout gives the desktop's default mapping: the d-pad and
// the left stick are the arrows, A and B fire, Start is Enter, Back is Esc, X and Y are S and N;
// the stick presses a direction past half way and lets it go within a quarter.
TEST(WebHostKeys, AStandardGamepadGivesTheDesktopsKeystrokes) {
  FakePage page;
  WebHost host(page);
  auto typed = [&] { return TakeKeystrokes(host); };
  const struct {
    int button;
    std::vector<Keystroke> keystrokes;
  } buttons[] = {
      {0, {kSpaceKeystroke}},
      {1, {kSpaceKeystroke}},
      {2, {{'S', 0x1F}}},
      {3, {{'N', 0x31}}},
      {4, {}},
      {5, {}},
      {6, {}},
      {7, {}},
      {8, {kEscapeKeystroke}},
      {9, {kEnterKeystroke}},
      {10, {}},
      {11, {}},
      {12, {{0, 72}}},
      {13, {{0, 80}}},
      {14, {{0, 75}}},
      {15, {{0, 77}}},
      {16, {}},
      {-1, {}},
  };
  for (const auto& b : buttons) {
    host.PadButtonDown(0, b.button);
    EXPECT_EQ(typed(), b.keystrokes) << "button " << b.button;
  }

  host.PadStickMoved(0, 0, 0.4);
  EXPECT_TRUE(typed().empty()) << "not yet half way";
  host.PadStickMoved(0, 0, 0.6);
  EXPECT_EQ(typed(), (std::vector<Keystroke>{{0, 77}}));
  host.PadStickMoved(0, 0, 0.3);
  host.PadStickMoved(0, 0, 0.9);
  EXPECT_TRUE(typed().empty()) << "still pressed: back only to 0.3";
  host.PadStickMoved(1, 0, 0.9);
  EXPECT_EQ(typed(), (std::vector<Keystroke>{{0, 77}})) << "the second gamepad's stick is its own";
  host.PadStickMoved(0, 0, 0.2);
  host.PadStickMoved(0, 0, -1.0);
  EXPECT_EQ(typed(), (std::vector<Keystroke>{{0, 75}}));
  host.PadStickMoved(0, 1, -0.7);
  host.PadStickMoved(0, 1, std::numeric_limits<double>::quiet_NaN());
  host.PadStickMoved(0, 1, 0.8);
  EXPECT_EQ(typed(), (std::vector<Keystroke>{{0, 72}, {0, 80}})) << "up, the middle, down";
  host.PadStickMoved(0, 2, 1.0);
  EXPECT_TRUE(typed().empty()) << "the right stick moves nothing";

  host.PadGone(0);
  host.PadStickMoved(0, 0, -1.0);
  EXPECT_EQ(typed(), (std::vector<Keystroke>{{0, 75}})) << "plugged in again: the stick afresh";
}

// The page hears what the program's key loop waits for once for each change, the answers in
// UTF-8.
TEST(WebHostKeys, ThePageIsToldTheKeysAskedForWhenTheyChange) {
  FakePage page;
  WebHost host(page);
  host.KeysRequested(KeyRequest{KeysWanted::kNone, {}});
  host.KeysRequested(KeyRequest{KeysWanted::kEnter, {}});
  host.KeysRequested(KeyRequest{KeysWanted::kEnter, {}});
  host.KeysRequested(KeyRequest{KeysWanted::kAnswer, "sSnN"});
  host.KeysRequested(KeyRequest{KeysWanted::kAnswer, "sSnN"});
  host.KeysRequested(KeyRequest{KeysWanted::kAnswer, "\x80\x87"});  // Ç and ç in code page 850
  const std::vector<FakePage::KeysShown> expected = {{KeysWanted::kNone, ""},
                                                     {KeysWanted::kEnter, ""},
                                                     {KeysWanted::kAnswer, "sSnN"},
                                                     {KeysWanted::kAnswer, "\xC3\x87\xC3\xA7"}};
  EXPECT_EQ(page.keysShown, expected);
}

TEST(WebHostWaits, AWaitSleepsToItsDeadlineAndAKeyEndsItEarly) {
  FakePage page;
  WebHost host(page);
  const int64_t start = host.NowNs();
  EXPECT_EQ(start, 1'000'000'000);
  host.WaitUntil(start + 20'000'000);
  EXPECT_EQ(host.NowNs(), start + 20'000'000);
  ASSERT_EQ(page.sleeps.size(), 1u);
  EXPECT_DOUBLE_EQ(page.sleeps[0], 1020.0);

  page.At(1030, [&] { host.KeyDown("Enter", "Enter", {}, false); });
  host.WaitUntil(start + 500'000'000);
  EXPECT_EQ(host.NowNs(), start + 30'000'000) << "woken by the key, not at the deadline";
  EXPECT_EQ(TakeEvents(host).size(), 1u);

  // A key waiting already: no sleep at all.
  page.sleeps.clear();
  host.KeyDown("Enter", "Enter", {}, false);
  host.WaitUntil(start + 500'000'000);
  EXPECT_TRUE(page.sleeps.empty());
}

TEST(WebHostWaits, AHiddenTabStopsTheClockAndTheSoundUntilItIsShown) {
  FakePage page;
  WebHost host(page);
  const int64_t start = host.NowNs();
  page.At(1010, [&] { host.SetHidden(true); });
  page.At(61'010, [&] { host.SetHidden(false); });
  host.WaitUntil(start + 50'000'000);
  // The wait slept to the hiding, then without a deadline while hidden (a throttled timer may
  // still wake it: it sleeps again), then to the deadline moved on by the hidden minute.
  ASSERT_EQ(page.sleeps.size(), 3u);
  EXPECT_DOUBLE_EQ(page.sleeps[0], 1050.0);
  EXPECT_EQ(page.sleeps[1], kInfinity);
  EXPECT_DOUBLE_EQ(page.sleeps[2], 61'050.0);
  EXPECT_EQ(host.NowNs(), start + 50'000'000) << "the hidden minute is no time of the machine's";
  EXPECT_EQ(page.nowMs, 61'050.0);
  EXPECT_EQ(page.audioSuspended, (std::vector<bool>{true, false}));
  EXPECT_FALSE(host.Paused());
  host.SetHidden(false);  // shown twice: nothing more
  EXPECT_EQ(page.audioSuspended.size(), 2u);
}

// A wait for a key on a still and silent screen sleeps until the page wakes the program, not at
// every retrace and tick; on a screen that moves, or with a sound still playing, it sleeps to its
// deadline.
TEST(WebHostWaits, AStillSilentScreenWaitsForAKeyWithoutWaking) {
  FakePage page;
  WebHost host(page);
  std::vector<uint8_t> pixels(320 * 200, 0);
  std::vector<uint8_t> palette(768, 0);
  host.OpenDisplay();
  auto frameAfterMs = [&](int64_t ms) {
    host.WaitUntil(host.NowNs() + ms * 1'000'000);
    host.PresentFrame(DisplayFrame{pixels, palette, 0});
  };
  // A wait for a key until the next retrace, 14 ms on: where its first sleep ends.
  auto waitForInputSleepsTo = [&] {
    const std::size_t before = page.sleeps.size();
    host.WaitForInput(host.NowNs() + 14'000'000);
    EXPECT_TRUE(TakeEvents(host).empty() || page.sleeps.back() == kInfinity);
    return page.sleeps.size() > before ? page.sleeps[before] : -1;
  };
  frameAfterMs(500);
  double deadlineMs = page.nowMs + 14;
  EXPECT_DOUBLE_EQ(waitForInputSleepsTo(), deadlineMs) << "still for half a second";

  // A sample playing: no rest until it ends.
  host.StartSample(std::vector<uint8_t>(22'000, 128), 11'000);
  frameAfterMs(1500);
  deadlineMs = page.nowMs + 14;
  EXPECT_DOUBLE_EQ(waitForInputSleepsTo(), deadlineMs) << "the sample still plays";
  frameAfterMs(1000);
  page.At(page.nowMs + 5000, [&] { host.KeyDown("Enter", "Enter", {}, false); });
  EXPECT_EQ(waitForInputSleepsTo(), kInfinity) << "still and silent for a second";
  EXPECT_EQ(page.nowMs, page.happenings.back().atMs) << "asleep until the key, 5 s on";

  host.WaitUntil(host.NowNs() + 14'000'000);
  EXPECT_LT(page.sleeps.back(), kInfinity) << "a plain wait keeps its deadline";
  pixels[0] = 5;
  palette[5 * 3] = 63;
  frameAfterMs(14);
  deadlineMs = page.nowMs + 14;
  EXPECT_DOUBLE_EQ(waitForInputSleepsTo(), deadlineMs) << "the screen changed";
  frameAfterMs(3000);
  page.At(page.nowMs + 100, [&] { host.KeyDown("Enter", "Enter", {}, false); });
  EXPECT_EQ(waitForInputSleepsTo(), kInfinity);
  host.CloseDisplay();
  frameAfterMs(3000);
  deadlineMs = page.nowMs + 14;
  EXPECT_DOUBLE_EQ(waitForInputSleepsTo(), deadlineMs) << "no display: the text mode's waits";
}

TEST(WebHostDisplay, FramesReachTheCanvasThroughThePaletteOnlyWhileTheDisplayIsOpen) {
  FakePage page;
  WebHost host(page);
  std::vector<uint8_t> pixels(320 * 200, 0);
  std::vector<uint8_t> palette(768, 0);
  pixels[0] = 7;
  pixels[320 * 200 - 1] = 9;
  palette[7 * 3 + 0] = 63;  // red
  palette[9 * 3 + 2] = 32;  // half blue
  const DisplayFrame frame{pixels, palette, 5};
  host.PresentFrame(frame);
  EXPECT_TRUE(page.frames.empty()) << "no frame before the graphics mode";

  host.OpenDisplay();
  EXPECT_EQ(page.canvasShown, std::vector<bool>{true});
  ASSERT_EQ(page.frames.size(), 1u) << "the canvas starts black";
  EXPECT_EQ(page.frames[0][0], 0xFF000000u);
  host.PresentFrame(frame);
  ASSERT_EQ(page.frames.size(), 2u);
  EXPECT_EQ(page.frames[1].size(), 64000u);
  EXPECT_EQ(page.frames[1][0], 0xFF0000FFu);
  EXPECT_EQ(page.frames[1][1], 0xFF000000u);
  EXPECT_EQ(page.frames[1][63999], 0xFF820000u);
  // The palette changes between frames: the new colours show.
  palette[7 * 3 + 1] = 63;
  host.PresentFrame(frame);
  EXPECT_EQ(page.frames[2][0], 0xFF00FFFFu);

  host.CloseDisplay();
  host.PresentFrame(frame);
  EXPECT_EQ(page.frames.size(), 3u);
  EXPECT_EQ(page.canvasShown, (std::vector<bool>{true, false}));
  EXPECT_EQ(page.wrongCanvases, 0u);
}

// Each frame reaches the page with the rectangle it changed, and the canvas painted only there
// shows the whole frame.
TEST(WebHostDisplay, OnlyThePartAFrameChangedIsPainted) {
  FakePage page;
  WebHost host(page);
  std::vector<uint8_t> pixels(320 * 200, 0);
  std::vector<uint8_t> palette(768, 0);
  palette[7 * 3 + 0] = 63;
  auto put = [&] {
    host.PresentFrame(DisplayFrame{pixels, palette, 0});
    return page.changes.back();
  };
  host.OpenDisplay();
  EXPECT_EQ(page.changes.back(), (CanvasRect{0, 0, 320, 200})) << "the black canvas, whole";
  EXPECT_EQ(put(), CanvasRect{}) << "a black frame on the black canvas";

  pixels[33 * 320 + 17] = 7;
  EXPECT_EQ(put(), (CanvasRect{17, 33, 1, 1}));
  EXPECT_EQ(put(), CanvasRect{}) << "the same frame again";
  pixels[33 * 320 + 17] = 0;
  pixels[40 * 320 + 300] = 7;
  pixels[199 * 320 + 2] = 7;
  EXPECT_EQ(put(), (CanvasRect{2, 33, 299, 167})) << "the pixel gone and two new ones";

  palette[200 * 3 + 1] = 40;
  EXPECT_EQ(put(), CanvasRect{}) << "a colour no pixel shows";
  palette[7 * 3 + 2] = 63;
  EXPECT_EQ(put(), (CanvasRect{2, 40, 299, 160})) << "a colour two pixels show";
  pixels[50 * 320 + 60] = 200;
  palette[200 * 3 + 1] = 0;
  EXPECT_EQ(put(), CanvasRect{}) << "a new pixel in a colour made black";

  host.PresentFrame(DisplayFrame{std::span(pixels).first(41 * 320), palette, 0});
  EXPECT_EQ(page.changes.back(), (CanvasRect{2, 199, 1, 1}))
      << "a short frame: colour 0 below its end";

  host.CloseDisplay();
  host.OpenDisplay();
  EXPECT_EQ(page.changes.back(), (CanvasRect{0, 0, 320, 200})) << "opened again: black";
  EXPECT_EQ(put(), (CanvasRect{2, 40, 299, 160}));
  EXPECT_EQ(page.frames.back()[40 * 320 + 300], 0xFFFF00FFu);
  EXPECT_EQ(page.wrongCanvases, 0u);
}

TEST(WebHostSound, SamplesTonesAndStoresGoToThePage) {
  FakePage page;
  WebHost host(page);
  EXPECT_TRUE(host.HasAudio());
  host.StartSample({128, 255, 0}, 11'000);
  host.SetSpeakerTone(100);
  host.SetSpeakerTone(0);
  host.FilesSaved();
  ASSERT_EQ(page.samples.size(), 1u);
  EXPECT_EQ(page.samples[0].bytes, (std::vector<uint8_t>{128, 255, 0}));
  EXPECT_EQ(page.samples[0].rateHz, 11'000u);
  EXPECT_EQ(page.tones, (std::vector<double>{100, 0}));
  EXPECT_EQ(page.stores, 1);
  page.audio = false;
  EXPECT_FALSE(host.HasAudio());
}

// With nothing to hear for half a second the audio rests, whether the screen moves or not; a key
// or a sound wakes it, and a hidden tab keeps it suspended whatever comes meanwhile. The page
// hears when the screen has been still for a second and when it moves again.
TEST(WebHostSound, TheAudioRestsAfterHalfASecondWithNothingToHearUntilAKeyOrASound) {
  FakePage page;
  WebHost host(page);
  std::vector<uint8_t> pixels(320 * 200, 0);
  std::vector<uint8_t> palette(768, 0);
  palette[7 * 3] = 63;
  bool moving = true;
  auto frameAfterMs = [&](int64_t ms) {
    for (int64_t waited = 0; waited < ms; waited += 14) {
      host.WaitUntil(host.NowNs() + std::min<int64_t>(14, ms - waited) * 1'000'000);
      if (moving) pixels[0] = pixels[0] == 7 ? 0 : 7;  // the picture changes at every frame
      host.PresentFrame(DisplayFrame{pixels, palette, 0});
    }
  };
  auto resting = [&] { return !page.audioSuspended.empty() && page.audioSuspended.back(); };
  host.OpenDisplay();
  frameAfterMs(490);
  EXPECT_TRUE(page.audioSuspended.empty()) << "less than half a second";
  frameAfterMs(14);
  EXPECT_EQ(page.audioSuspended, std::vector<bool>{true}) << "rests in play as well";
  frameAfterMs(500);
  EXPECT_EQ(page.audioSuspended.size(), 1u) << "the page is told once";
  EXPECT_TRUE(page.screenStill.empty()) << "the picture moves";

  host.KeyDown("Space", " ", {}, false);
  EXPECT_FALSE(resting()) << "a key wakes it";
  TakeEvents(host);
  frameAfterMs(476);
  EXPECT_FALSE(resting()) << "within half a second of the key";

  // A sample of two seconds: no rest before its end.
  host.StartSample(std::vector<uint8_t>(22'000, 128), 11'000);
  frameAfterMs(1988);
  EXPECT_FALSE(resting());
  frameAfterMs(28);
  EXPECT_TRUE(resting());
  host.StartSample({}, 0);
  EXPECT_TRUE(resting()) << "stopping a sample is nothing to hear";
  host.StartSample({128, 200, 60}, 11'000);
  EXPECT_FALSE(resting()) << "a sample wakes it";

  frameAfterMs(504);
  EXPECT_TRUE(resting());
  host.SetSpeakerTone(440);
  EXPECT_FALSE(resting()) << "the speaker wakes it";
  frameAfterMs(3000);
  EXPECT_FALSE(resting()) << "no rest while the speaker sounds";
  host.SetSpeakerTone(0);
  frameAfterMs(14);
  EXPECT_TRUE(resting()) << "silent, and over half a second since it began";
  EXPECT_EQ(page.heardLate, 0) << "every sound began with the audio running";

  // The picture stops: still after a second, moving again at its next change.
  moving = false;
  frameAfterMs(994);
  EXPECT_TRUE(page.screenStill.empty());
  frameAfterMs(28);
  EXPECT_EQ(page.screenStill, std::vector<bool>{true});
  pixels[5] = 7;
  frameAfterMs(14);
  EXPECT_EQ(page.screenStill, (std::vector<bool>{true, false}));

  // Hidden and shown while resting: suspended throughout, and nothing to tell the page.
  const std::size_t told = page.audioSuspended.size();
  host.SetHidden(true);
  host.SetHidden(false);
  EXPECT_EQ(page.audioSuspended.size(), told);
  host.KeyDown("Enter", "Enter", {}, false);
  EXPECT_FALSE(resting());
  host.SetHidden(true);
  EXPECT_TRUE(resting());
  host.SetHidden(false);
  EXPECT_FALSE(resting()) << "shown within half a second of a key: the audio runs";
}

// The whole game on the web host, keys typed as a player types them on the page: a game lost at
// level 20 and a name entered, then the quit.
struct GameRun {
  int exitCode = 0;
  std::vector<uint8_t> record;
  std::string console;
  std::size_t frames = 0;
  std::size_t unchangedFrames = 0;
  uint64_t paintedPixels = 0;
  std::size_t wrongCanvases = 0;
  int stores = 0;
  std::ptrdiff_t audioRests = 0;
  std::vector<FakePage::KeysShown> keysShown;
  std::ptrdiff_t sleepsUntilAKey = 0;  // sleeps without a deadline
};

GameRun PlayLostGame(double hiddenFromMs, double hiddenMs) {
  TempFolder folder;
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, folder / "SPINDRP.DAT");
  FakePage page;
  page.keepFrames = false;
  WebHost host(page);
  // A key at a retrace of the machine's clock: on the page's clock, keys after the hidden time
  // come that much later.
  auto at = [&](uint64_t retrace, const char* code, const char* key, bool shift = false) {
    double atMs = 1000 + double(RetraceStartNs(retrace)) / 1e6;
    if (hiddenMs > 0 && atMs > hiddenFromMs) atMs += hiddenMs;
    page.At(atMs, [&host, code, key, shift] {
      host.KeyDown(code, key, PageKeyModifiers{.shift = shift}, false);
    });
  };
  at(1000, "Enter", "Enter");
  at(1600, "Enter", "Enter");
  at(1700, "KeyG", "G", true);
  if (hiddenMs > 0) {
    page.At(hiddenFromMs, [&host] { host.SetHidden(true); });
    page.At(hiddenFromMs + hiddenMs, [&host] { host.SetHidden(false); });
  }
  at(3050, "KeyA", "A", true);
  at(3051, "KeyN", "N", true);
  at(3052, "KeyA", "A", true);
  at(3080, "Enter", "Enter");
  at(3500, "Enter", "Enter");  // the table read back from the file
  at(3700, "Enter", "Enter");  // the ready screen
  at(3850, "Escape", "Escape");
  at(3900, "KeyS", "S", true);
  std::sort(page.happenings.begin(), page.happenings.end(),
            [](const auto& a, const auto& b) { return a.atMs < b.atMs; });

  ProgramOptions options;
  options.runFolder = folder.Path();
  GameRun run;
  run.exitCode = RunProgram(host, SpindropperMain, options);
  EXPECT_FALSE(page.ranOut) << "the program never ended";
  run.console = page.console;
  run.frames = page.framesPut;
  run.unchangedFrames = page.unchangedFrames;
  run.paintedPixels = page.paintedPixels;
  run.wrongCanvases = page.wrongCanvases;
  EXPECT_EQ(page.nextHappening, page.happenings.size()) << "every key was typed";
  run.stores = page.stores;
  run.audioRests = std::count(page.audioSuspended.begin(), page.audioSuspended.end(), true);
  run.keysShown = page.keysShown;
  run.sleepsUntilAKey = std::count(page.sleeps.begin(), page.sleeps.end(), kInfinity);
  EXPECT_EQ(page.heardLate, 0) << "a sound began while the audio rested";
  if (std::filesystem::exists(folder / "SPINDR.REC")) run.record = folder.Read("SPINDR.REC");
  return run;
}

TEST(WebHostGame, AHiddenMinuteInPlayAddsNoTimeAndNoFrames) {
  const GameRun plain = PlayLostGame(0, 0);
  // Hidden 0.3 s into play (Enter at retrace 1600 is 22.8 s after the start), for a minute.
  const GameRun hidden = PlayLostGame(1000 + 23'100, 60'000);

  EXPECT_EQ(plain.exitCode, 1);
  EXPECT_NE(plain.console.find(" Placa de som encontrada. "), std::string::npos);
  ASSERT_EQ(plain.record.size(), 140u);
  EXPECT_EQ(std::string(plain.record.begin() + 100, plain.record.begin() + 103), "ANA")
      << "the name took place 10";
  EXPECT_EQ(plain.stores, 2) << "the default table and the one with the name were stored";

  EXPECT_EQ(hidden.exitCode, plain.exitCode);
  EXPECT_EQ(hidden.record, plain.record) << "the same time, to the tick";
  EXPECT_EQ(hidden.frames, plain.frames) << "no frame shown while hidden";
  EXPECT_EQ(hidden.console, plain.console);

  EXPECT_EQ(plain.wrongCanvases, 0u) << "the changed rectangles painted show every frame whole";
  // The still screens (the ready screen, the table) leave the canvas alone, and in play only the
  // rows of the spiders, the shots and the cannon are painted: about 13 % of the pixels of all
  // frames in this game.
  EXPECT_GT(plain.unchangedFrames, plain.frames / 10);
  EXPECT_LT(plain.paintedPixels, uint64_t(plain.frames) * 320 * 200 / 4);
  EXPECT_GT(plain.audioRests, 0) << "the still screens rest the audio";
  // The two ready screens, the name entry before its first letter and the table read back wait
  // for their keys without waking.
  EXPECT_EQ(plain.sleepsUntilAKey, 4);
}

// What the page is told the game waits for, screen by screen: Enter on the title and the ready
// screen, the play keys, nothing through the game over, text for the name and nothing once it is
// in, Enter on the table and the ready screen, the play keys, and S or N for the quit question.
TEST(WebHostGame, ThePageIsToldTheKeysOfEachScreen) {
  using enum KeysWanted;
  const std::vector<FakePage::KeysShown> expected = {
      {kEnter, ""}, {kPlay, ""},  {kNone, ""}, {kText, ""},
      {kNone, ""},  {kEnter, ""}, {kPlay, ""}, {kAnswer, "sSnN"},
  };
  EXPECT_EQ(PlayLostGame(0, 0).keysShown, expected);
}

}  // namespace
