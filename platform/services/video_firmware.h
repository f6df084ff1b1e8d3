#pragma once
// The video firmware, interrupt 10h, as far as the game calls it.

#include <cstdint>

// The registers a firmware call takes and gives back.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
};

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
