#pragma once
// What the libraries under SDL write to standard error while SDL looks for a display and a sound
// device. On a machine without a sound card, ALSA's library (which SDL's ALSA driver loads) writes
// eight lines of its configuration's failures ("ALSA lib confmisc.c:855:(parse_card) cannot find
// card '0'", ...) at every start, and without a display Wayland's client library writes
// "error: XDG_RUNTIME_DIR is invalid or not set in the environment.": lines no player can act on,
// beside the game's own. While a HeldLibraryLines lives, both libraries' lines are kept here
// instead; at its end they write to standard error again as they always did. The host decides
// whether what was held is worth showing (a sound card that is there and could not be opened).
//
// Both libraries are reached as SDL reaches them, loaded at run time by their names; where one is
// not installed there is nothing of it to hold. Their handlers are process-wide, so only one of
// these may live at a time.

#include <string>
#include <vector>

class HeldLibraryLines {
 public:
  HeldLibraryLines();
  ~HeldLibraryLines();
  HeldLibraryLines(const HeldLibraryLines&) = delete;
  HeldLibraryLines& operator=(const HeldLibraryLines&) = delete;

  // The lines held so far, without their line ends: the first kMostLines of them.
  std::vector<std::string> Lines() const;
  static constexpr std::size_t kMostLines = 64;
};

// Whether the machine has a sound card that plays: an ALSA playback device (/dev/snd/pcmC*D*p).
// Without one, SDL's failure to open a sound device is no news to the player: the game says it
// found no sound card.
bool HasSoundCardDevice();
