#include "graphics/display.h"

#include <algorithm>
#include <cstring>

#include "platform/core/memory.h"
#include "platform/core/port_bus.h"
#include "platform/services/console.h"
#include "platform/services/heap.h"
#include "platform/services/program.h"
#include "platform/services/short_text.h"
#include "platform/services/video_firmware.h"
#include "platform/services/waits.h"

namespace {

constexpr uint16_t kInputStatus1 = 0x3DA;
// Where the program's own texts lie when a service reads them from memory: below the heap, which
// begins at 1000:0000, in memory nothing else of the machine uses.
constexpr RealPointer kMessagePlace{0x0800, 0x0000};
constexpr uint8_t kVerticalRetrace = 0x08;

struct DisplayState {
  std::array<uint16_t, kPageHeight> rowOffset{};
  // Page slots 1 to 3. A slot keeps the block it received, also after FreePage.
  std::array<RealPointer, 4> pageSlots{};
};

DisplayState display;

// A slot that never received a block names the bottom of memory, which the emulated machine
// leaves unused: a stray draw there harms nothing and stays inside memory.
Page PageOfSlot(int slot) {
  return Page(MemoryBytes(display.pageSlots[slot], kPageBytes).data(), kPageBytes);
}

bool IsPageSlot(int16_t slot) { return slot >= 1 && slot <= 3; }

}  // namespace

Page VisiblePage() { return Page(MemoryBytes(kDisplayMemory, kPageBytes).data(), kPageBytes); }
Page WorkPage() { return PageOfSlot(1); }
Page BackdropPage() { return PageOfSlot(2); }
Page SparePage() { return PageOfSlot(3); }

const std::array<uint16_t, kPageHeight>& RowOffset() { return display.rowOffset; }

void InitGraphics() {
  display = DisplayState{};
  for (int y = 0; y < kPageHeight; ++y) display.rowOffset[y] = uint16_t(y * kPageWidth);
}

void SetGraphicsMode() {
  // The firmware puts the display combination code in BL; one without the service leaves BX
  // as it was, so it is cleared first and such a firmware fails the test.
  Registers registers;
  registers.ax = 0x1A00;
  registers.bx = 0;
  VideoFirmware(registers);
  // Codes 07h and up (VGA, MCGA and later) pass; 00h to 06h and the "unknown" codes 80h to FFh,
  // negative as a signed byte, fail.
  if (int8_t(registers.bx & 0xFF) >= 7) {
    registers.ax = 0x0013;
    VideoFirmware(registers);
    return;
  }
  // The message ends in CR, LF and a blank before the "$" that ends it for the print service,
  // which reads it from memory: it is put in the program's data segment, below the heap.
  ShortText message(" Seu vídeo não suporta modo VGA. ");
  message.Append('\r').Append('\n').Append(' ').Append('$');
  auto place = MemoryBytes(kMessagePlace, uint32_t(message.Length()));
  std::copy(message.Bytes().begin(), message.Bytes().end(), place.begin());
  DosPrintString(kMessagePlace);
  ExitProgram(255);
}

void SetTextMode() {
  Registers registers;
  registers.ax = 0x0003;
  VideoFirmware(registers);
}

void AllocPage(int16_t slot) {
  if (IsPageSlot(slot)) display.pageSlots[slot] = HeapAlloc(kPageBytes);
}

void FreePage(int16_t slot) {
  if (IsPageSlot(slot)) HeapFree(display.pageSlots[slot], kPageBytes);
}

void ClearPage(Page page, uint8_t colour) { std::fill(page.begin(), page.end(), colour); }

void CopyPage(Page source, Page destination) {
  std::memmove(destination.data(), source.data(), kPageBytes);
}

void WaitRetrace() {
  while ((PortIn(kInputStatus1) & kVerticalRetrace) != 0) {
  }
  while ((PortIn(kInputStatus1) & kVerticalRetrace) == 0) {
  }
}

void WaitMs(uint16_t milliseconds) {
  // A 16 by 16 bit product: the largest wait, 65535 ms, is 65,535,000 microseconds.
  WaitMicroseconds(uint32_t(milliseconds) * 1000u);
}
