#pragma once
// The machine's world in a web browser: a canvas showing display memory through the DAC, the
// keyboard's events as BIOS keystrokes, the page's clock (standing still while the tab is
// hidden), Web Audio for the sound card and the speaker, and the run folder kept in the browser's
// IndexedDB. Everything runs on the page's one thread; the only place the program gives the
// browser its turn is WaitUntil, which suspends it (ASYNCIFY) until its deadline or the next key.
//
// The host talks to the page through WebPage: the page layer beside this file (page.js and
// web_host_library.js) gives it in the browser, and tests give their own.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/keyboard/pc_keyboard.h"
#include "platform/host/keyboard/player_input.h"
#include "platform/host/pausable_clock.h"

// A rectangle of the canvas, in its pixels; empty (no width or no height) for none.
struct CanvasRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const CanvasRect&) const = default;
};

// What the host asks of the page it runs in.
class WebPage {
 public:
  virtual ~WebPage() = default;

  // The page's monotonic clock, in milliseconds (performance.now()).
  virtual double NowMs() = 0;
  // Gives the browser its turn until the page's clock reads `wakeMs` (infinity: no deadline) or
  // until the page wakes the program early: a key, the tab shown or hidden.
  virtual void SleepUntil(double wakeMs) = 0;
  virtual TimeOfDay LocalTime() = 0;
  // Console text under the canvas, UTF-8, line ends as "\r\n".
  virtual void WriteConsole(std::string_view utf8) = 0;
  virtual void ShowCanvas(bool shown) = 0;
  // A frame at its retrace: 320x200 pixels, four bytes each (red, green, blue, alpha), of which
  // only those in `changed` differ from the frame put before; empty when none does, and the
  // canvas need not be touched at all.
  virtual void PutFrame(std::span<const uint32_t> rgba, CanvasRect changed) = 0;
  virtual bool HasAudio() = 0;
  // Plays 8-bit unsigned samples at the rate, stopping the one that plays; empty stops it.
  virtual void PlaySample(std::span<const uint8_t> samples, uint32_t rateHz) = 0;
  virtual void SetTone(double frequencyHz) = 0;
  virtual void SuspendAudio(bool suspended) = 0;
  // Stores the run folder in IndexedDB.
  virtual void StoreFiles() = 0;
  // The screen has shown the same picture for a second (or changes again): nothing moves on it
  // until a key comes, so the page need not look for gamepads meanwhile.
  virtual void ScreenStill(bool still) = 0;
  // What the program's key loop waits for: the page shows its own buttons for those keys on a
  // touch screen, and a field for the system keyboard while a name is typed. `answersUtf8` holds
  // the characters that answer a kAnswer.
  virtual void ShowKeys(KeysWanted wanted, std::string_view answersUtf8) = 0;
};

// What the page does with a key the player pressed, as WebHost::KeyDown answers it.
enum class PageKeyAction : uint8_t {
  LetThrough,        // the browser's: a shortcut, a function key, a key the game cannot use
  Taken,             // the game's: the page keeps it from the browser (no scrolling, no back)
  ToggleFullscreen,  // Alt+Enter
};

// The modifiers of a browser key event.
struct PageKeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool numLock = false;
};

class WebHost final : public Host {
 public:
  explicit WebHost(WebPage& page);

  // From the page's event handlers. `code` and `key` are KeyboardEvent.code and .key.
  PageKeyAction KeyDown(std::string_view code, std::string_view key, PageKeyModifiers modifiers,
                        bool repeat);
  // Text from the page's field for the system keyboard (a phone's, while a name is typed): its
  // characters through code page 850, as the keys that type them give them.
  void TypeText(std::string_view utf8);
  // A gamepad of the browser's standard layout (browser_keys.h), numbered as the browser numbers
  // it: a button newly pressed, the left stick's axis moved (0 across, 1 down; -1 to 1), the
  // gamepad gone. They give the keystrokes of the desktop's default mapping.
  void PadButtonDown(int pad, int button);
  void PadStickMoved(int pad, int axis, double value);
  void PadGone(int pad);
  // The tab was hidden or shown: the machine's clock and the audio stop and go on with it.
  void SetHidden(bool hidden);
  bool Paused() const { return clock_.Paused(); }

  // Host
  int64_t NowNs() override;
  void WaitUntil(int64_t deadlineNs) override;
  void WaitForInput(int64_t deadlineNs) override;
  bool NextEvent(HostEvent& event) override;
  void KeysRequested(const KeyRequest& request) override;
  TimeOfDay LocalTime() override { return page_.LocalTime(); }
  void FilesSaved() override { page_.StoreFiles(); }
  void WriteConsole(std::string_view utf8) override { page_.WriteConsole(utf8); }
  bool CanOpenDisplay() override { return true; }
  void OpenDisplay() override;
  void CloseDisplay() override;
  void PresentFrame(const DisplayFrame& frame) override;
  bool HasAudio() override { return page_.HasAudio(); }
  void StartSample(std::vector<uint8_t> samples, uint32_t rateHz) override;
  void SetSpeakerTone(double frequencyHz) override;

 private:
  int64_t PageNowNs();
  void Queue(const Keystroke& keystroke);
  void WakeAudio();
  void RestAudioWhenDue();
  void SuspendAudioWhenDue();

  WebPage& page_;
  PausableClock clock_;
  std::deque<HostEvent> events_;
  KeyboardTranslator keyboard_;
  bool displayOpen_ = false;
  std::array<uint32_t, 256> colours_{};
  std::array<uint8_t, 768> lastPalette_{};
  bool paletteKnown_ = false;
  std::vector<uint32_t> rgba_;       // what the canvas shows
  std::vector<uint8_t> keptPixels_;  // the indices it shows them from, when pixelsKept_
  bool pixelsKept_ = false;
  std::vector<uint8_t> padded_;  // a frame shorter than the screen, made whole
  // The audio rests after half a second with nothing to hear (a browser's running audio output
  // costs the page about a sixth of all it costs in play, and as much as the whole machine on a
  // still screen) and wakes at the next key or sound.
  bool audioResting_ = false;
  bool audioSuspended_ = false;  // as the page was last told: hidden or resting
  int64_t wokenAtNs_ = 0;        // the page's time of the last key or sound
  int64_t silentFromNs_ = 0;     // the page's time the last sample ends
  bool toneOn_ = false;
  // The same picture for a second: a wait for a key then sleeps until the key.
  bool screenStill_ = false;
  int64_t changedAtNs_ = 0;  // the page's time of the last frame that changed the picture
  GamepadMapping padMapping_ = GamepadMapping::Default();
  std::map<int, StickDirections> sticks_;  // by the browser's number of the gamepad
  KeyRequest keysShown_;
  bool keysShownKnown_ = false;
};
