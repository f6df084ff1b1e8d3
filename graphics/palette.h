#pragma once
// The DAC's 256 colours of 6-bit red, green and blue, reached through ports 3C7h, 3C8h and 3C9h,
// the palette that fade-ins climb back to, and the fades themselves.

#include <array>
#include <cstdint>

struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const PaletteEntry&) const = default;
};

using Palette = std::array<PaletteEntry, 256>;

void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetPaletteEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
// Captures the DAC as the palette that FadeIn climbs towards.
void SaveTargetPalette();
const Palette& TargetPalette();

// The channels FadeChannel lowers, numbered as the game numbers them.
enum PaletteChannel : uint16_t { kRedChannel = 1, kGreenChannel = 2, kBlueChannel = 3 };

// Components run from 0 to 63: this many steps of FadeOut bring any palette to black, and of
// FadeIn black back to the target palette.
inline constexpr uint16_t kWholeFadeSteps = 63;

// Each step first waits (milliseconds, then retraces), then changes all 256 entries by one.
void FadeOut(uint16_t steps, uint16_t retraceWaits, uint16_t milliseconds);
void FadeIn(uint16_t steps, uint16_t retraceWaits, uint16_t milliseconds);
// Channel 1 red, 2 green, 3 blue (PaletteChannel); any other number changes nothing.
void FadeChannel(uint16_t channel, uint16_t steps, uint16_t retraceWaits, uint16_t milliseconds);

void ResetPalette();
