#include "platform/host/web/web_host.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/host/keyboard/bios_keys.h"
#include "platform/host/keyboard/browser_keys.h"
#include "platform/host/keyboard/code_page_850.h"
#include "platform/host/picture/colour.h"

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr std::size_t kScreenPixels = std::size_t(kScreenWidth) * kScreenHeight;
// How long the audio has nothing to do before it rests, and a picture stays the same before the
// screen counts as still.
constexpr int64_t kAudioRestAfterNs = 500'000'000;
constexpr int64_t kStillAfterNs = 1'000'000'000;

// True when the text is one character: a KeyboardEvent's key names its character that way, and
// every other key by a word ("Enter", "ArrowLeft", "Dead").
bool IsOneCharacter(std::string_view utf8) {
  if (utf8.empty()) return false;
  std::size_t at = 0;
  Utf8CharToCp850(utf8, at);
  return at == utf8.size();
}

// The letter 'a' to 'z' a key types on the player's layout, from its key, or 0.
char LayoutLetterOf(std::string_view key) {
  if (key.size() != 1) return 0;
  const char c = key[0];
  if (c >= 'a' && c <= 'z') return c;
  if (c >= 'A' && c <= 'Z') return char(c - 'A' + 'a');
  return 0;
}

}  // namespace

WebHost::WebHost(WebPage& page)
    : page_(page), rgba_(kScreenPixels, 0xFF000000u), keptPixels_(kScreenPixels, 0) {}

int64_t WebHost::PageNowNs() { return int64_t(std::llround(page_.NowMs() * 1e6)); }

int64_t WebHost::NowNs() { return clock_.Now(PageNowNs()); }

// The one place the program lets the browser run: the page's sleep returns at the deadline, at a
// key, or when the tab is hidden or shown. While the tab is hidden the clock stands still, so no
// deadline comes until it is shown again.
void WebHost::WaitUntil(int64_t deadlineNs) {
  for (;;) {
    if (!events_.empty()) return;
    if (NowNs() >= deadlineNs) return;
    // The page's clock counts in milliseconds; the wake is rounded up to the next microsecond,
    // so that the page's time on waking is never short of the deadline by a rounding.
    const int64_t wakeNs = clock_.HostTimeOf(deadlineNs);
    page_.SleepUntil(wakeNs == kNever ? std::numeric_limits<double>::infinity()
                                      : double((wakeNs + 999) / 1000) / 1000.0);
  }
}

// A wait for a key while the screen is still and silent sleeps until the page wakes the program.
// Nothing on the screen can change before a key comes, so the machine's retraces and ticks need
// not wake a phone 88 times a second meanwhile: its time stands still there, as in a hidden tab,
// and goes on from where it was at the key.
void WebHost::WaitForInput(int64_t deadlineNs) {
  WaitUntil(screenStill_ && audioResting_ && displayOpen_ ? kNever : deadlineNs);
}

bool WebHost::NextEvent(HostEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void WebHost::Queue(const Keystroke& keystroke) {
  events_.push_back(HostEvent{HostEvent::Kind::Keystroke, keystroke.character, keystroke.scanCode});
}

// The page takes from the browser only the keys the game can read: keys without Ctrl, Alt or the
// system key that give a keystroke, and Ctrl+Break. Function keys (F5 reloads, F11 is the
// browser's fullscreen, F12 its tools) and every shortcut stay the browser's; Alt+Enter is the
// host's own fullscreen and never reaches the program.
PageKeyAction WebHost::KeyDown(std::string_view code, std::string_view key,
                               PageKeyModifiers modifiers, bool repeat) {
  WakeAudio();
  const uint16_t hidKey = HidKeyOfBrowserCode(code);
  if (modifiers.alt && !modifiers.ctrl && !modifiers.meta &&
      (hidKey == HidKey::kEnter || hidKey == HidKey::kKeypadEnter)) {
    return repeat ? PageKeyAction::Taken : PageKeyAction::ToggleFullscreen;
  }
  if (modifiers.meta) return PageKeyAction::LetThrough;
  if (hidKey >= HidKey::kF1 && hidKey <= HidKey::kF12) return PageKeyAction::LetThrough;

  const KeyPress press = keyboard_.KeyDown(
      hidKey, LayoutLetterOf(key),
      KeyModifiers{modifiers.shift, modifiers.ctrl, modifiers.alt, modifiers.numLock});
  if (press.kind == KeyPress::Kind::Break) {
    events_.push_back(HostEvent{HostEvent::Kind::Break});
    return PageKeyAction::Taken;
  }
  // Ctrl and Alt with a key are the browser's shortcuts; the game reads none of them. Both at once
  // with a character is AltGr on some systems, typing that character.
  const bool altGraph = modifiers.ctrl && modifiers.alt && IsOneCharacter(key);
  if ((modifiers.ctrl || modifiers.alt) && !altGraph) return PageKeyAction::LetThrough;
  if (press.kind == KeyPress::Kind::Keystroke && !altGraph) {
    Queue(press.keystroke);
    return PageKeyAction::Taken;
  }
  // The browser gives a key's character with the key itself: its key names it.
  if (!IsOneCharacter(key)) return PageKeyAction::LetThrough;
  const std::vector<Keystroke> typed = keyboard_.Text(key);
  for (const Keystroke& keystroke : typed) Queue(keystroke);
  return typed.empty() ? PageKeyAction::LetThrough : PageKeyAction::Taken;
}

void WebHost::TypeText(std::string_view utf8) {
  WakeAudio();
  for (Keystroke keystroke : KeystrokesForText(utf8, 0)) {
    // A letter or digit typed on a phone's keyboard has the scan code of its key on a PC's.
    if (keystroke.character < 128) keystroke = KeystrokeOfCharacter(keystroke.character);
    Queue(keystroke);
  }
}

void WebHost::PadButtonDown(int /*pad*/, int button) {
  WakeAudio();
  const std::optional<PadControl> control = PadControlOfStandardButton(button);
  if (!control) return;
  if (const std::optional<Keystroke>& keystroke = padMapping_.For(*control)) Queue(*keystroke);
}

void WebHost::PadStickMoved(int pad, int axis, double value) {
  if (axis != 0 && axis != 1) return;
  for (PadControl control : sticks_[pad].Move(axis == 1, StickAxisOfStandardValue(value))) {
    WakeAudio();
    if (const std::optional<Keystroke>& keystroke = padMapping_.For(control)) Queue(*keystroke);
  }
}

void WebHost::PadGone(int pad) { sticks_.erase(pad); }

// The page is told only when the keys asked for change.
void WebHost::KeysRequested(const KeyRequest& request) {
  if (keysShownKnown_ && request == keysShown_) return;
  keysShown_ = request;
  keysShownKnown_ = true;
  const auto* answers = reinterpret_cast<const uint8_t*>(request.answers.data());
  page_.ShowKeys(request.wanted, Cp850ToUtf8(std::span(answers, request.answers.size())));
}

void WebHost::SetHidden(bool hidden) {
  if (hidden == clock_.Paused()) return;
  const int64_t now = PageNowNs();
  if (hidden) {
    clock_.Pause(now);
  } else {
    clock_.Resume(now);
  }
  SuspendAudioWhenDue();
}

// The page is told only when the audio's state changes: suspended while the tab is hidden or the
// audio rests, running otherwise.
void WebHost::SuspendAudioWhenDue() {
  const bool suspended = clock_.Paused() || audioResting_;
  if (suspended == audioSuspended_) return;
  audioSuspended_ = suspended;
  page_.SuspendAudio(suspended);
}

// A key or a sound: the audio runs again, ready for what may follow (a shot's sound comes ten
// frames after its key, while the fire animation runs).
void WebHost::WakeAudio() {
  wokenAtNs_ = NowNs();
  if (!audioResting_) return;
  audioResting_ = false;
  SuspendAudioWhenDue();
}

// Half a second after the last key or sound, with no sample playing and the speaker silent.
void WebHost::RestAudioWhenDue() {
  if (audioResting_ || toneOn_) return;
  const int64_t now = NowNs();
  if (now - wokenAtNs_ < kAudioRestAfterNs || now < silentFromNs_) return;
  audioResting_ = true;
  SuspendAudioWhenDue();
}

void WebHost::OpenDisplay() {
  displayOpen_ = true;
  paletteKnown_ = false;
  pixelsKept_ = false;
  changedAtNs_ = NowNs();
  wokenAtNs_ = changedAtNs_;  // the audio rests no sooner than a second into the graphics mode
  std::fill(rgba_.begin(), rgba_.end(), 0xFF000000u);
  page_.PutFrame(rgba_, CanvasRect{0, 0, kScreenWidth, kScreenHeight});
  page_.ShowCanvas(true);
}

void WebHost::CloseDisplay() {
  if (!displayOpen_) return;
  displayOpen_ = false;
  page_.ShowCanvas(false);
}

// Each frame reaches the page, but only the part of the canvas it changed is painted: in play
// the spiders, the shots and the cannon change a few rows of the screen at each retrace, and the
// browser's work to put a canvas on the screen grows with the part of it painted.
void WebHost::PresentFrame(const DisplayFrame& frame) {
  if (!displayOpen_) return;
  const bool coloursChanged =
      !paletteKnown_ || frame.palette.size() != lastPalette_.size() ||
      !std::equal(frame.palette.begin(), frame.palette.end(), lastPalette_.begin());
  if (coloursChanged) {
    ExpandDacPaletteRgba(frame.palette, colours_);
    const std::size_t kept = std::min(frame.palette.size(), lastPalette_.size());
    std::copy_n(frame.palette.begin(), kept, lastPalette_.begin());
    paletteKnown_ = frame.palette.size() == lastPalette_.size();
  }
  // A frame shorter than the screen shows colour 0 below its end.
  std::span<const uint8_t> pixels =
      frame.pixels.first(std::min(frame.pixels.size(), kScreenPixels));
  if (pixels.size() < kScreenPixels) {
    padded_.assign(kScreenPixels, 0);
    std::copy(pixels.begin(), pixels.end(), padded_.begin());
    pixels = padded_;
  }
  // Row by row: a row of the same indices in the same colours is as the canvas shows it; any
  // other is converted, and the pixels whose colour differs widen the changed rectangle.
  int top = kScreenHeight;
  int bottom = 0;
  int left = kScreenWidth;
  int right = 0;
  for (int row = 0; row < kScreenHeight; ++row) {
    const std::size_t start = std::size_t(row) * kScreenWidth;
    const uint8_t* from = pixels.data() + start;
    uint8_t* kept = keptPixels_.data() + start;
    if (pixelsKept_ && !coloursChanged && std::equal(from, from + kScreenWidth, kept)) continue;
    std::copy(from, from + kScreenWidth, kept);
    uint32_t* shown = rgba_.data() + start;
    int first = kScreenWidth;
    int last = -1;
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint32_t colour = colours_[from[x]];
      if (colour == shown[x]) continue;
      shown[x] = colour;
      first = std::min(first, x);
      last = x;
    }
    if (last < 0) continue;
    top = std::min(top, row);
    bottom = row + 1;
    left = std::min(left, first);
    right = std::max(right, last + 1);
  }
  pixelsKept_ = true;
  const bool changed = top < bottom;
  page_.PutFrame(rgba_, changed ? CanvasRect{left, top, right - left, bottom - top} : CanvasRect{});
  const int64_t now = NowNs();
  if (changed) changedAtNs_ = now;
  const bool still = !changed && now - changedAtNs_ >= kStillAfterNs;
  if (still != screenStill_) {
    screenStill_ = still;
    page_.ScreenStill(still);
  }
  RestAudioWhenDue();
}

void WebHost::StartSample(std::vector<uint8_t> samples, uint32_t rateHz) {
  // A new sample, or none, ends the one that plays.
  silentFromNs_ = NowNs();
  if (!samples.empty() && rateHz > 0) {
    WakeAudio();
    silentFromNs_ += int64_t(samples.size() * 1'000'000'000ull / rateHz);
  }
  page_.PlaySample(samples, rateHz);
}

void WebHost::SetSpeakerTone(double frequencyHz) {
  toneOn_ = frequencyHz > 0;
  if (toneOn_) WakeAudio();
  page_.SetTone(frequencyHz);
}
