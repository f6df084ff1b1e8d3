/*
 * Resets the four devices in turn at the start; shutting down concerns the VGA alone.
 */
#include "platform/devices.h"

#include "platform/dma.h"
#include "platform/sound_blaster.h"
#include "platform/timer.h"
#include "platform/vga.h"

void ResetDevices() {
  ResetTimer();
  ResetVga();
  ResetDma();
  ResetSoundBlaster();
}

void ShutDownDevices() { ShutDownVga(); }
