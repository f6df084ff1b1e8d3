/*
 * Reads and writes the DAC's colours through its ports and fades them in place. The fades keep no
 * copy of the current colours: each step reads them back from the DAC, so a fade goes on from
 * wherever the last one stopped. The target palette is the shared state: SaveTargetPalette must
 * run while the wanted colours are in the DAC, before a fade darkens them. Until then the target
 * is black and FadeIn raises nothing.
 */
#include "graphics/palette.h"

#include "graphics/display.h"
#include "platform/core/port_bus.h"

namespace {

constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

struct PaletteState {
  Palette target{};
};

PaletteState palette;

// The step loop of every fade: the waits first, then one change to each of the 256 entries,
// read from the DAC and written back changed or not.
template <typename Change>
void FadeSteps(uint16_t steps, uint16_t retraceWaits, uint16_t milliseconds, Change change) {
  for (uint16_t step = 0; step < steps; ++step) {
    if (milliseconds > 0) WaitMs(milliseconds);
    // Waiting last for the retrace lets the DAC writes begin as it starts; with a count of 0 they
    // begin at any point of the picture.
    for (uint16_t wait = 0; wait < retraceWaits; ++wait) WaitRetrace();
    for (int index = 0; index < 256; ++index) {
      PaletteEntry entry;
      GetPaletteEntry(uint8_t(index), entry.red, entry.green, entry.blue);
      change(index, entry);
      SetPaletteEntry(uint8_t(index), entry.red, entry.green, entry.blue);
    }
  }
}

void LowerByOne(uint8_t& component) {
  // Without this test a component at 0 would wrap to 255.
  if (component > 0) --component;
}

}  // namespace

void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PortOut(kDacWriteIndex, index);
  PortOut(kDacData, red);
  PortOut(kDacData, green);
  PortOut(kDacData, blue);
}

void GetPaletteEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  PortOut(kDacReadIndex, index);
  // Each read of the data port moves the DAC on to the next component, so these three must stay in
  // this order.
  red = PortIn(kDacData);
  green = PortIn(kDacData);
  blue = PortIn(kDacData);
}

void SaveTargetPalette() {
  for (int index = 0; index < 256; ++index) {
    PaletteEntry& entry = palette.target[index];
    GetPaletteEntry(uint8_t(index), entry.red, entry.green, entry.blue);
  }
}

const Palette& TargetPalette() { return palette.target; }

void FadeOut(uint16_t steps, uint16_t retraceWaits, uint16_t milliseconds) {
  FadeSteps(steps, retraceWaits, milliseconds, [](int, PaletteEntry& entry) {
    LowerByOne(entry.red);
    LowerByOne(entry.green);
    LowerByOne(entry.blue);
  });
}

void FadeIn(uint16_t steps, uint16_t retraceWaits, uint16_t milliseconds) {
  FadeSteps(steps, retraceWaits, milliseconds, [](int index, PaletteEntry& entry) {
    // Only components below their target climb: a fade-in never lowers anything.
    const PaletteEntry& target = palette.target[index];
    if (entry.red < target.red) ++entry.red;
    if (entry.green < target.green) ++entry.green;
    if (entry.blue < target.blue) ++entry.blue;
  });
}

void FadeChannel(uint16_t channel, uint16_t steps, uint16_t retraceWaits, uint16_t milliseconds) {
  FadeSteps(steps, retraceWaits, milliseconds, [channel](int, PaletteEntry& entry) {
    if (channel == kRedChannel) LowerByOne(entry.red);
    if (channel == kGreenChannel) LowerByOne(entry.green);
    if (channel == kBlueChannel) LowerByOne(entry.blue);
  });
}

// Only the target goes back to black; the DAC keeps its colours.
void ResetPalette() { palette = PaletteState{}; }
