#include "platform/vga.h"

#include <algorithm>

#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/port_bus.h"
#include "platform/timeline.h"

// Ports of the adapter that the game uses:
//
//   3C7h  write: DAC read index; the next three reads of 3C9h give red, green, blue of that entry
//   3C8h  write: DAC write index; the next three writes to 3C9h set red, green, blue of that entry
//         read:  the write index
//   3C9h  DAC data, 6 bits a component (bits 7-6 are dropped on a write and read as 0); after the
//         third component the index moves on to the next entry
//   3DAh  read: input status 1
//           bit 3  vertical retrace in progress
//           bit 0  display disabled (set with bit 3: the horizontal timing is not modelled)
//
// The read and write indexes are separate registers, each with its own component counter, so a
// read between two writes of an entry does not disturb the write.

namespace {

struct VgaState {
  std::array<uint8_t, kDacEntries * 3> dac{};
  uint8_t readIndex = 0;
  uint8_t readComponent = 0;
  uint8_t writeIndex = 0;
  uint8_t writeComponent = 0;
  // The retrace phase seen by the last read of 3DAh: 2n during retrace n, 2n + 1 after it.
  // -1 before the first read.
  int64_t lastStatusPhase = -1;
  bool presenting = false;
};

VgaState vga;

// Retrace n is phase 2n, the time of picture after it phase 2n + 1.
int64_t RetracePhaseAt(int64_t timeNs) {
  const uint64_t retrace = RetraceIndexAt(timeNs);
  const bool inRetrace = timeNs < RetraceStartNs(retrace) + kRetraceLengthNs;
  return int64_t(retrace * 2) + (inRetrace ? 0 : 1);
}

int64_t PhaseEndNs(int64_t phase) {
  const auto retrace = uint64_t(phase / 2);
  return phase % 2 == 0 ? RetraceStartNs(retrace) + kRetraceLengthNs : RetraceStartNs(retrace + 1);
}

// A program polls 3DAh in a tight loop until the bit changes. Instead of letting it spin, a read
// that falls in the same phase as the read before first sleeps until the phase ends: each loop
// then costs one read per edge, and the machine keeps its ticks and frames going meanwhile.
uint8_t ReadInputStatus() {
  int64_t now = MachineNowNs();
  int64_t phase = RetracePhaseAt(now);
  if (phase == vga.lastStatusPhase) {
    MachineWaitUntil(PhaseEndNs(phase));
    now = MachineNowNs();
    phase = RetracePhaseAt(now);
  }
  vga.lastStatusPhase = phase;
  return phase % 2 == 0 ? 0x09 : 0x00;
}

uint8_t VgaPortIn(uint16_t port) {
  switch (port) {
    case 0x3C8:
      return vga.writeIndex;
    case 0x3C9: {
      const uint8_t value = vga.dac[vga.readIndex * 3 + vga.readComponent];
      if (++vga.readComponent == 3) {
        vga.readComponent = 0;
        ++vga.readIndex;
      }
      return value;
    }
    case 0x3DA:
      return ReadInputStatus();
    default:
      return 0xFF;
  }
}

void VgaPortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C7:
      vga.readIndex = value;
      vga.readComponent = 0;
      break;
    case 0x3C8:
      vga.writeIndex = value;
      vga.writeComponent = 0;
      break;
    case 0x3C9:
      vga.dac[vga.writeIndex * 3 + vga.writeComponent] = uint8_t(value & 0x3F);
      if (++vga.writeComponent == 3) {
        vga.writeComponent = 0;
        ++vga.writeIndex;
      }
      break;
    default:
      break;
  }
}

void PresentAtRetrace(uint64_t retrace) {
  DisplayFrame frame;
  frame.pixels = MemoryBytes(kDisplayMemory, kDisplayMemoryBytes);
  frame.palette = vga.dac;
  frame.retraceIndex = retrace;
  MachineHost().PresentFrame(frame);
}

}  // namespace

std::span<const uint8_t, kDacEntries * 3> VgaDac() { return vga.dac; }

void LoadVgaDac(std::span<const uint8_t, kDacEntries * 3> components) {
  std::transform(components.begin(), components.end(), vga.dac.begin(),
                 [](uint8_t component) { return uint8_t(component & 0x3F); });
}

bool VgaInRetrace(int64_t timeNs) { return RetracePhaseAt(timeNs) % 2 == 0; }

void VgaStartPresenting() {
  vga.presenting = true;
  SetRetraceListener(PresentAtRetrace);
}

void VgaStopPresenting() {
  if (vga.presenting) SetRetraceListener(nullptr);
  vga.presenting = false;
}

bool VgaIsPresenting() { return vga.presenting; }

void ResetVga() {
  vga = VgaState{};
  AttachPorts(0x3C7, 0x3C9, VgaPortIn, VgaPortOut);
  AttachPorts(0x3DA, 0x3DA, VgaPortIn, VgaPortOut);
}
