#include "platform/devices/vga.h"

#include <algorithm>
#include <vector>

#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/core/port_bus.h"
#include "platform/core/timeline.h"
#include "platform/host/host.h"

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
  bool windowOpen = false;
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
//
// The read that slept reports the phase it waited for, not the one it woke in: a real host wakes
// some tens of microseconds late, and the retrace lasts only 64 us, so a program that looked
// again at the clock would often find the retrace over already and miss it.
uint8_t ReadInputStatus() {
  int64_t phase = RetracePhaseAt(MachineNowNs());
  if (phase == vga.lastStatusPhase) {
    MachineWaitUntil(PhaseEndNs(phase));
    phase = vga.lastStatusPhase + 1;
  }
  vga.lastStatusPhase = phase;
  return phase % 2 == 0 ? 0x09 : 0x00;
}

uint8_t VgaPortIn(uint16_t port) {
  switch (port) {
    case 0x3C8: return vga.writeIndex;
    case 0x3C9: {
      const uint8_t value = vga.dac[vga.readIndex * 3 + vga.readComponent];
      if (++vga.readComponent == 3) {
        vga.readComponent = 0;
        ++vga.readIndex;
      }
      return value;
    }
    case 0x3DA: return ReadInputStatus();
    default: return 0xFF;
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
    default: break;
  }
}

void PresentAtRetrace(uint64_t retrace) {
  DisplayFrame frame;
  frame.pixels = MemoryBytes(kDisplayMemory, kDisplayMemoryBytes);
  frame.palette = vga.dac;
  frame.retraceIndex = retrace;
  MachineHost().PresentFrame(frame);
}

// Components are 6-bit: 63 is full intensity, 42 two thirds, 21 one third.
// clang-format off: four colours a row, as the EGA's table is usually written
constexpr std::array<std::array<uint8_t, 3>, 16> kEgaColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};
// clang-format on

// One of 24 hues around the colour wheel at full saturation, each component 0 to 63.
std::array<int, 3> Hue(int hue) {
  const int sector = hue / 4;           // red-yellow, yellow-green, ... six sectors
  const int rise = (hue % 4) * 63 / 4;  // 0, 15, 31, 47 through the sector
  const int fall = 63 - rise;
  switch (sector) {
    case 0: return {63, rise, 0};
    case 1: return {fall, 63, 0};
    case 2: return {0, 63, rise};
    case 3: return {0, fall, 63};
    case 4: return {rise, 0, 63};
    default: return {63, 0, fall};
  }
}

std::array<uint8_t, kDacEntries * 3> MakeDefaultPalette() {
  std::array<uint8_t, kDacEntries * 3> palette{};
  std::size_t at = 0;
  auto put = [&](int red, int green, int blue) {
    palette[at++] = uint8_t(red);
    palette[at++] = uint8_t(green);
    palette[at++] = uint8_t(blue);
  };
  for (const auto& colour : kEgaColours) put(colour[0], colour[1], colour[2]);
  for (int grey = 0; grey < 16; ++grey) put(grey * 63 / 15, grey * 63 / 15, grey * 63 / 15);
  // Entries 32 to 247: nine rings of 24 hues, bright to dark, each ring saturated to pale.
  constexpr int kBrightness[] = {63, 44, 26};
  constexpr int kWhiteMix[] = {0, 24, 44};  // parts of 63 mixed towards grey
  for (int brightness : kBrightness) {
    for (int whiteMix : kWhiteMix) {
      for (int hue = 0; hue < 24; ++hue) {
        const auto pure = Hue(hue);
        int rgb[3];
        for (int c = 0; c < 3; ++c) {
          const int mixed = pure[c] + (63 - pure[c]) * whiteMix / 63;
          rgb[c] = mixed * brightness / 63;
        }
        put(rgb[0], rgb[1], rgb[2]);
      }
    }
  }
  // Entries 248 to 255 stay black.
  return palette;
}

const std::array<uint8_t, kDacEntries* 3> kDefaultPalette = MakeDefaultPalette();

}  // namespace

void VgaSetGraphicsMode() {
  if (!vga.windowOpen && MachineHost().CanOpenDisplay()) {
    MachineHost().OpenDisplay();
    vga.windowOpen = true;
  }
  auto display = MemoryBytes(kDisplayMemory, kDisplayMemoryBytes);
  std::fill(display.begin(), display.end(), uint8_t(0));
  LoadVgaDac(kDefaultPalette);
  VgaStartPresenting();
}

void VgaSetTextMode() {
  VgaStopPresenting();
  LoadVgaDac(kDefaultPalette);
  if (vga.windowOpen) MachineHost().CloseDisplay();
  vga.windowOpen = false;
}

const std::array<uint8_t, kDacEntries * 3>& DefaultPalette() { return kDefaultPalette; }

std::span<const uint8_t, kDacEntries * 3> VgaDac() { return vga.dac; }

void LoadVgaDac(std::span<const uint8_t, kDacEntries * 3> components) {
  std::transform(components.begin(), components.end(), vga.dac.begin(),
                 [](uint8_t component) { return uint8_t(component & 0x3F); });
}

void VgaStartPresenting() {
  vga.presenting = true;
  SetRetraceListener(PresentAtRetrace);
}

void VgaStopPresenting() {
  if (vga.presenting) SetRetraceListener(nullptr);
  vga.presenting = false;
}

void ShutDownVga() { VgaSetTextMode(); }

void ResetVga() {
  vga = VgaState{};
  AttachPorts(0x3C7, 0x3C9, VgaPortIn, VgaPortOut);
  AttachPorts(0x3DA, 0x3DA, VgaPortIn, VgaPortOut);
}
