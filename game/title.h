#pragma once
// The title, played once after start-up: the two intro sounds, two logos zoomed in, the credit
// line sliding down, the prompt gliding to and fro until Enter, and a rain of spiders.

#include <cstdint>

#include "game/title_zoom.h"
#include "platform/core/memory.h"
#include "platform/services/files.h"

// The prompt "PRESS.<ENTER>" glides one column a frame and turns past columns 240 and 10.
struct Prompt {
  uint16_t x = 0;
  bool rightwards = true;
  void Step() {
    x = rightwards ? uint16_t(x + 1) : uint16_t(x - 1);
    if (x > 240) rightwards = false;
    if (x < 10) rightwards = true;
  }
  uint8_t ColourOffset() const { return uint8_t(4 + x / 32); }
};

// Frame i (1 to 255) of the spider rain, straight onto the visible page: eighteen columns of
// spiders, column j drawn with its top at row i - 3 * j, each picture chosen at random.
void RainFrame(int16_t frame);

// The title's two sounds, read from the front of the sample area at the end of the data file
// into the intro buffer: the first opens the file and leaves it open, the second reads on from
// there and closes it. Every file step ends the program at once when it fails.
void ReadFirstIntroSample(FileHandle& file, RealPointer buffer);
void ReadSecondIntroSample(FileHandle& file, RealPointer buffer);

void TitleSequence();
