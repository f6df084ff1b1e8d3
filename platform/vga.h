#pragma once
// The VGA adapter: the DAC's 256 colours of 6-bit red, green and blue behind ports 3C7h, 3C8h and
// 3C9h, and input status register 1 at port 3DAh, whose vertical retrace bit follows the 70.086 Hz
// frame of the machine's timeline. Display memory itself is plain memory at A000:0000.

#include <array>
#include <cstdint>
#include <span>

inline constexpr int kDacEntries = 256;

// The DAC as the monitor sees it: red, green and blue of entry 0 first, each 0 to 63.
std::span<const uint8_t, kDacEntries * 3> VgaDac();
// Loads all 768 components at once, as the firmware does at a mode set; each is cut to 6 bits.
void LoadVgaDac(std::span<const uint8_t, kDacEntries * 3> components);

// Vertical retrace bit of input status 1 at a time of the machine's clock.
bool VgaInRetrace(int64_t timeNs);

// Shows display memory and the DAC at every start of a vertical retrace (the 320x200 mode), or
// stops showing them (the text mode).
void VgaStartPresenting();
void VgaStopPresenting();
bool VgaIsPresenting();

void ResetVga();
