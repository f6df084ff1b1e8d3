/*
 * Port writes gather channel 1's address, count, page and mode in one shared state.
 * DmaTransferChannel1 then copies the bytes they describe out of memory in one go. It masks the
 * channel afterwards, so each transfer needs a fresh unmask through port 0Ah.
 */
#include "platform/devices/dma.h"

#include "platform/core/memory.h"
#include "platform/core/port_bus.h"

namespace {

struct DmaState {
  bool flipFlopHigh = false;
  uint16_t address = 0;
  uint16_t count = 0;
  uint8_t page = 0;
  uint8_t mode = 0;
  bool masked = true;
};

DmaState dma;

// Address and count share the flip-flop, so a lone byte written to one sends the next write to the
// other into its high half, until port 0Ch clears it.
void SetHalf(uint16_t& word, uint8_t value) {
  word = dma.flipFlopHigh ? uint16_t((word & 0x00FF) | (value << 8))
                          : uint16_t((word & 0xFF00) | value);
  dma.flipFlopHigh = !dma.flipFlopHigh;
}

void DmaPortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x02: SetHalf(dma.address, value); break;
    case 0x03: SetHalf(dma.count, value); break;
    case 0x0A:
      if ((value & 3) == 1) dma.masked = (value & 4) != 0;
      break;
    case 0x0B:
      if ((value & 3) == 1) dma.mode = value;
      break;
    case 0x0C: dma.flipFlopHigh = false; break;
    case 0x83: dma.page = value & 0x0F; break;
    default: break;
  }
}

uint8_t DmaPortIn(uint16_t) { return 0xFF; }

}  // namespace

std::vector<uint8_t> DmaTransferChannel1(uint32_t lengthBytes) {
  const bool readsMemory = ((dma.mode >> 2) & 3) == 2;
  if (dma.masked || !readsMemory) return {};
  // The count register holds bytes minus one: 0FFFh allows 4096 bytes, and a longer request is cut
  // to that.
  if (lengthBytes > uint32_t(dma.count) + 1) lengthBytes = uint32_t(dma.count) + 1;
  std::vector<uint8_t> bytes(lengthBytes);
  const uint32_t pageBase = uint32_t(dma.page) << 16;
  const bool decrement = (dma.mode & 0x20) != 0;
  uint16_t address = dma.address;
  for (uint8_t& byte : bytes) {
    byte = MemoryBytesAt(pageBase | address, 1)[0];
    address = uint16_t(decrement ? address - 1 : address + 1);
  }
  dma.address = address;
  // After a full transfer this wraps to FFFFh: 0FFFh - 1000h in 16 bits.
  dma.count = uint16_t(dma.count - lengthBytes);
  dma.masked = true;  // single cycle: the channel stops at terminal count
  return bytes;
}

void ResetDma() {
  dma = DmaState{};
  AttachPorts(0x02, 0x03, DmaPortIn, DmaPortOut);
  AttachPorts(0x0A, 0x0C, DmaPortIn, DmaPortOut);
  AttachPorts(0x83, 0x83, DmaPortIn, DmaPortOut);
}
