/*
 * Dispatches on the whole of AX, so AH and AL must both match. The query answers in AX and BX,
 * while the two mode sets leave the registers alone and act on the console and the VGA.
 */
#include "platform/services/video_firmware.h"

#include "platform/core/machine.h"
#include "platform/devices/vga.h"
#include "platform/host/host.h"
#include "platform/services/console.h"
#include "platform/services/program.h"

void VideoFirmware(Registers& registers) {
  switch (registers.ax) {
    case 0x1A00: {
      const ProgramOptions& options = CurrentProgramOptions();
      if (!options.hasDisplayCombinationService) return;
      registers.ax = 0x001A;
      // A negative code means unset, so 0 can still be forced.
      if (options.displayCombinationCode >= 0) {
        registers.bx = uint16_t(options.displayCombinationCode & 0xFF);
      } else {
        registers.bx = MachineHost().CanOpenDisplay() ? 0x0008 : 0x0000;
      }
      return;
    }
    // A mode set clears the screen, the text console's too.
    case 0x0013:
      ClearConsoleScreen();
      VgaSetGraphicsMode();
      return;
    case 0x0003:
      ClearConsoleScreen();
      VgaSetTextMode();
      return;
    default: return;
  }
}
