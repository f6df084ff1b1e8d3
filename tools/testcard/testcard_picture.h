#pragma once
// The test card's picture and palette, shared by the program and the test that photographs it.

#include <array>
#include <cstdint>

struct TestcardColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

inline constexpr int kTestcardColours = 18;

// Components of 0, 21, 42 and 63 show as 0, 85, 170 and 255.
inline constexpr std::array<TestcardColour, kTestcardColours> kTestcardPalette = {{
    {0, 0, 0},
    {63, 0, 0},
    {0, 63, 0},
    {0, 0, 63},
    {63, 63, 0},
    {0, 63, 63},
    {63, 0, 63},
    {63, 63, 63},
    {21, 21, 21},
    {42, 0, 0},
    {0, 42, 0},
    {0, 0, 42},
    {42, 42, 21},
    {21, 42, 42},
    {42, 21, 42},
    {42, 42, 42},
    {63, 42, 21},
    {63, 63, 42},
}};

inline constexpr int kTestcardUpperBottom = 96;
inline constexpr int kTestcardBandTop = 184;
inline constexpr int kTestcardBlockWidth = 16;
inline constexpr uint8_t kTestcardBlockColour = 17;

// The bars: colours 1 to 8 above, 9 to 16 below, 40 pixels each; the band below them is 0.
constexpr uint8_t TestcardColourAt(int x, int y) {
  if (y >= kTestcardBandTop) return 0;
  const int bar = x / 40;
  return uint8_t(y < kTestcardUpperBottom ? 1 + bar : 9 + bar);
}
