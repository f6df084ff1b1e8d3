#pragma once
// The game's 256 colours, read from the palette file of the art.
//
// One entry or one range of entries a line:
//   INDEX  RED GREEN BLUE                     one colour
//   FIRST-LAST  RED GREEN BLUE                the same colour for the whole range
//   FIRST-LAST  RED GREEN BLUE  RED GREEN BLUE  a ramp from the first colour to the last
// Components are the adapter's 6-bit intensities, 0 to 63. Text after '#' is a comment. Entries
// that no line names are black; naming an entry twice is an error.

#include <string>

#include "graphics/palette.h"

namespace DataBuilder {

// The game's own palette type: 256 entries of the adapter's 6-bit red, green and blue.
Palette ReadPaletteFile(const std::string& path);

}  // namespace DataBuilder
