/*
 * Turns writes to the timer's channel 2 and to port 61h into a speaker tone on the host. Both
 * paths store their byte and then call UpdateSpeaker, which works out the frequency from the whole
 * state. Channel 0's data port is attached but its writes are ignored, as the tick follows the
 * machine's timeline.
 */
#include "platform/devices/pit.h"

#include <cstdint>

#include "platform/core/machine.h"
#include "platform/core/port_bus.h"
#include "platform/core/timeline.h"
#include "platform/host/host.h"

namespace {

struct PitState {
  uint16_t toneDivisor = 0;
  bool toneDivisorHighNext = false;
  uint8_t port61 = 0;
  // What the host was last told, 0 for silence; UpdateSpeaker compares against it so that
  // rewriting the same values makes no host call.
  double soundingHz = 0;
};

PitState pit;

// The speaker sounds when port 61h has both its gate and data bits set.
void UpdateSpeaker() {
  double frequencyHz = 0;
  if ((pit.port61 & 3) == 3) {
    // A divisor of 0 counts as 65536, the longest period, which also avoids a division by zero.
    const uint32_t divisor = pit.toneDivisor == 0 ? 65536 : pit.toneDivisor;
    frequencyHz = kTimerInputHz / divisor;
  }
  if (frequencyHz != pit.soundingHz) {
    pit.soundingHz = frequencyHz;
    MachineHost().SetSpeakerTone(frequencyHz);
  }
}

uint8_t PitPortIn(uint16_t port) {
  if (port == 0x61) return pit.port61;
  return 0xFF;
}

void PitPortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x42:
      // Each write replaces one half and keeps the other: A9h then 04h gives 04A9h = 1193, about
      // 1000 Hz.
      if (pit.toneDivisorHighNext) {
        pit.toneDivisor = uint16_t((pit.toneDivisor & 0x00FF) | (value << 8));
      } else {
        pit.toneDivisor = uint16_t((pit.toneDivisor & 0xFF00) | value);
      }
      pit.toneDivisorHighNext = !pit.toneDivisorHighNext;
      UpdateSpeaker();
      break;
    case 0x43:
      // A command for channel 2 (bits 7-6 = 10) restarts its low-then-high byte sequence.
      if ((value >> 6) == 2) pit.toneDivisorHighNext = false;
      break;
    case 0x61:
      pit.port61 = value;
      UpdateSpeaker();
      break;
    default: break;
  }
}

}  // namespace

void ResetPit() {
  pit = PitState{};
  AttachPorts(0x40, 0x43, PitPortIn, PitPortOut);
  AttachPorts(0x61, 0x61, PitPortIn, PitPortOut);
}
