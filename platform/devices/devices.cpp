/*
 * Resets the devices in turn; the machine needs its host by then, as the sound card's reset
 * queries it.
 */
#include "platform/devices/devices.h"

#include "platform/devices/dma.h"
#include "platform/devices/pit.h"
#include "platform/devices/sound_blaster.h"
#include "platform/devices/vga.h"

void ResetDevices() {
  ResetPit();
  ResetVga();
  ResetDma();
  ResetSoundBlaster();
}

void ShutDownDevices() { ShutDownVga(); }
