#pragma once
// The VGA adapter: the DAC's 256 colours of 6-bit red, green and blue behind ports 3C7h, 3C8h and
// 3C9h, and input status register 1 at port 3DAh, whose vertical retrace bit follows the 70.086 Hz
// frame of the machine's timeline. Display memory itself is plain memory at A000:0000.

#include <array>
#include <cstdint>
#include <span>

#include "platform/memory.h"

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

// The registers a firmware or operating-system call takes and gives back.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
};

// The video firmware, interrupt 10h, as far as the game calls it:
//
//   AX = 1A00h  read the display combination code: AL = 1Ah, BL = the active display: 08h (VGA
//               with a colour analog display) when the host can open a window, 00h (none) when
//               it cannot, or ProgramOptions::displayCombinationCode when that is set. A firmware
//               without the service (ProgramOptions::hasDisplayCombinationService false) changes
//               nothing.
//   AX = 0013h  320x200 in 256 colours: shows the window, clears display memory, loads the
//               default palette and shows display memory at every vertical retrace.
//   AX = 0003h  80x25 colour text: closes the window and loads the default palette again.
//
// Any other call leaves the registers as they were.
void VideoFirmware(Registers& registers);

// The DAC contents after a mode set: the 16 EGA colours, a grey ramp, rings of hues at three
// brightnesses and three saturations, and black.
const std::array<uint8_t, kDacEntries * 3>& DefaultPalette();

// The operating system's print service (interrupt 21h, AH = 09h, the text's address in DS:DX):
// writes the code page 850 text in memory up to, not including, its first "$" to the terminal as
// UTF-8. The "$" is looked for up to the end of the text's 64 KiB segment; a text without one is
// written up to there.
void DosPrintString(RealPointer text);

void ResetVga();
// Back to the text mode when the program ends: the window closes.
void ShutDownVga();
