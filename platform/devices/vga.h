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

// Shows display memory and the DAC at every start of a vertical retrace, or stops showing them.
void VgaStartPresenting();
void VgaStopPresenting();

// What a mode set does to the adapter. The 320x200 mode opens the window (when the host has one),
// clears display memory, loads the default palette and shows display memory at every vertical
// retrace; the text mode stops showing it, loads the default palette again and closes the window.
void VgaSetGraphicsMode();
void VgaSetTextMode();

// The DAC contents after a mode set: the 16 EGA colours, a grey ramp, rings of hues at three
// brightnesses and three saturations, and black.
const std::array<uint8_t, kDacEntries * 3>& DefaultPalette();

void ResetVga();
// Back to the text mode when the program ends: the window closes.
void ShutDownVga();
