#pragma once
// The Sound Blaster's digital sound processor (DSP), at base 220h when the host has audio.
//
// Ports, from the base:
//   +06h  reset: 1 then 0 resets the DSP, which then has AAh ready to read
//   +0Ah  read data
//   +0Ch  write command or data; read: write status, bit 7 set while busy (never here)
//   +0Eh  read status: bit 7 set while data is ready to read
//
// Commands: D1h speaker on, D3h speaker off (kept, but it does not mute the output: the game turns
// the speaker on before every sample), 40h + time constant (rate = 1000000 / (256 - tc)),
// 14h + count low + count high: single-cycle 8-bit output of count + 1 bytes through DMA
// channel 1. The bytes of a transfer are copied from memory when it starts and handed to the
// host, which plays them; a new transfer replaces the one playing.

#include <cstdint>

inline constexpr uint16_t kSoundBlasterBase = 0x220;

// Puts a DSP at the base (the machine has at most a few). For tests of the card search.
void AttachSoundBlaster(uint16_t base);

void ResetSoundBlaster();
