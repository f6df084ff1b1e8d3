// On Windows the libraries under SDL (its audio and video drivers reach the system's own
// interfaces) write nothing to standard error: there is nothing to hold. A sound card that plays
// is a wave output device the system lists.

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include "platform/host/sdl/library_lines.h"

HeldLibraryLines::HeldLibraryLines() = default;

HeldLibraryLines::~HeldLibraryLines() = default;

std::vector<std::string> HeldLibraryLines::Lines() const { return {}; }

bool HasSoundCardDevice() { return ::waveOutGetNumDevs() > 0; }
