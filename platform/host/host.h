#pragma once
// The seam between the emulated PC and the world it runs in. The SDL host gives it a window,
// the keyboard, audio and the wall clock; the virtual host gives tests virtual time, scripted
// keys and captures everything. Nothing of the game talks to a host: only platform/ does.

#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host/keyboard/bios_keys.h"

inline constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

struct HostEvent {
  enum class Kind : uint8_t {
    Keystroke,  // a key with its character code (0 for an extended key) and scan code
    Break,      // Ctrl+Break
    Close,      // the window's close button: ends the program as the break key does, at once
    Pause,      // the player is away (the window lost focus, the page was hidden): the machine's
                // time stands still, so nothing of the game moves, until Resume
    Resume,
  };
  Kind kind = Kind::Keystroke;
  uint8_t character = 0;
  uint8_t scanCode = 0;
};

struct TimeOfDay {
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t hundredths = 0;
  constexpr bool operator==(const TimeOfDay&) const = default;
};

// One frame as the monitor would show it: the 320x200 pixels of display memory and the 256 DAC
// entries of 6-bit red, green and blue that colour them.
struct DisplayFrame {
  std::span<const uint8_t> pixels;   // 64000 palette indices, row-major
  std::span<const uint8_t> palette;  // 768 bytes, red, green, blue per entry, 0 to 63
  uint64_t retraceIndex = 0;         // the vertical retrace at whose start the frame is shown
};

class Host {
 public:
  virtual ~Host() = default;

  // Nanoseconds on the host's monotonic timeline.
  virtual int64_t NowNs() = 0;
  // Blocks until the deadline (kNever for none). A host may return early when an event of its own
  // queue is waiting; it need not look at the world for new ones meanwhile (PumpEvents does).
  virtual void WaitUntil(int64_t deadlineNs) = 0;
  // Blocks until the deadline or until an event is waiting, taking the world's events as they come:
  // the program waits for a key.
  virtual void WaitForInput(int64_t deadlineNs) { WaitUntil(deadlineNs); }
  // Takes what the world sent meanwhile (keys, the window's own events) into the host's queue. The
  // machine calls it once a retrace while the display shows, and its input waits take events as
  // they come, so a key waits at most one retrace and nothing is looked for more often.
  virtual void PumpEvents() {}
  // Takes the next event of the host's queue; false when none is waiting.
  virtual bool NextEvent(HostEvent& event) = 0;
  // True when no event can ever come again (a finished script): a wait for a key would never end.
  virtual bool InputExhausted() { return false; }
  virtual TimeOfDay LocalTime() = 0;
  // The program's key loop that begins now waits for these keys (bios_keys.h). A host that draws
  // keys of its own shows these; the others need not listen.
  virtual void KeysRequested(const KeyRequest& /*request*/) {}

  // A file the program saved is in place in its folder: written, flushed and put over the old one.
  // A host that keeps the folder somewhere else (the browser's IndexedDB) stores it now.
  virtual void FilesSaved() {}

  // Text for the terminal the program was started from, UTF-8.
  virtual void WriteConsole(std::string_view utf8) = 0;
  // One line for the user about something that went wrong outside the game's own screens (a save
  // that failed), UTF-8 without its line end: standard error, not the console.
  virtual void WriteErrorLine(std::string_view utf8) {
    std::fprintf(stderr, "%.*s\n", int(utf8.size()), utf8.data());
  }

  // The graphics display: whether a window can be opened at all, opening it at the graphics mode
  // set, closing it at the text mode set, and showing a frame at each vertical retrace.
  virtual bool CanOpenDisplay() = 0;
  virtual void OpenDisplay() = 0;
  virtual void CloseDisplay() = 0;
  virtual void PresentFrame(const DisplayFrame& frame) = 0;

  // Sound: whether an output device is open, a finished sample to play (replacing the one that
  // plays), and the PC speaker's square wave (0 Hz: silent).
  virtual bool HasAudio() = 0;
  virtual void StartSample(std::vector<uint8_t> samples, uint32_t rateHz) = 0;
  virtual void SetSpeakerTone(double frequencyHz) = 0;
};
