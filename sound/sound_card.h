#pragma once
// The Sound Blaster-compatible card: found by a reset-and-answer test at a base port, and made to
// play one sample by programming DMA channel 1 and the DSP for a single-cycle 8-bit transfer.

#include <cstdint>

#include "platform/core/memory.h"

struct SoundCard {
  bool present = false;
  uint16_t resetPort = 0;
  uint16_t readDataPort = 0;
  uint16_t writePort = 0;
  uint16_t writeStatusPort = 0;
  uint16_t readStatusPort = 0;
};

// Tries card number n at base 200h + 16 * n; sets the five ports and `present`.
bool ProbeSoundCard(uint16_t cardNumber);
// Starts the sample and returns at once; without a card does nothing.
void PlaySample(RealPointer buffer, uint16_t lengthBytes, uint16_t rateHz);
void WriteDsp(uint8_t value);
void SpeakerOn();

const SoundCard& SoundCardState();
// Marks the card absent and clears its ports.
void ResetSoundCard();
