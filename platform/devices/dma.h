#pragma once
// The 8237 DMA controller, as far as the sound card's channel 1 uses it.
//
// Ports:
//   02h  channel 1 address, low byte then high byte (the byte-pointer flip-flop says which)
//   03h  channel 1 count (bytes - 1), low byte then high byte
//   0Ah  single mask: bits 1-0 channel, bit 2 set masks it, clear unmasks it
//   0Bh  mode: bits 1-0 channel, 3-2 transfer (10 = memory to device), 4 auto-initialise,
//        5 address decrement, 7-6 mode (01 = single)
//   0Ch  any write clears the byte-pointer flip-flop
//   83h  channel 1 page: bits 19-16 of the address

#include <cstdint>
#include <vector>

// What channel 1 would send to a device asking for `lengthBytes` bytes: read from memory at
// page:address, the address wrapping within its 64 KiB page as the controller's does. Empty when
// the channel is masked or not set to read from memory. The transfer ends the channel's work: its
// address and count move on as the controller's do at terminal count.
std::vector<uint8_t> DmaTransferChannel1(uint32_t lengthBytes);

void ResetDma();
