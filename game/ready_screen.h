#pragma once
// The screen before every game: the banner "PRONTO?" spreads its letters apart and closes them up
// again, then Enter starts the game from a black screen with the palette restored.

#include <cstdint>
#include <vector>

// The banner's letter spacing in each of its 95 frames: -20 up to 25, 24 down to -12, -11 up to 0.
std::vector<int16_t> BannerSpacings();

void ReadyScreen();
