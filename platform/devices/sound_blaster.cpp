/*
 * Plays samples by collecting a DSP's command bytes from its write port and, once a playback
 * command is complete, pulling the data through DMA channel 1 and passing it to the host. Each
 * port access first finds its DSP by address range, so several cards can share the same handlers.
 * The DMA channel must be programmed and unmasked before the last length byte arrives, because the
 * copy happens during that write.
 */
#include "platform/devices/sound_blaster.h"

#include <array>
#include <deque>

#include "platform/core/machine.h"
#include "platform/core/port_bus.h"
#include "platform/devices/dma.h"
#include "platform/host/host.h"

namespace {

struct Dsp {
  uint16_t base = 0;
  bool resetHigh = false;
  std::deque<uint8_t> readData;
  uint8_t command = 0;  // the command waiting for its argument bytes, 0 for none
  std::array<uint8_t, 2> arguments{};
  int argumentsHad = 0;
  uint8_t timeConstant = 0;
  bool speakerOn = false;
};

struct SoundBlasterState {
  std::array<Dsp, 6> dsps{};
  int count = 0;
};

SoundBlasterState blaster;

Dsp* DspAt(uint16_t port) {
  for (int i = 0; i < blaster.count; ++i) {
    Dsp& dsp = blaster.dsps[i];
    if (port >= dsp.base && port < dsp.base + 16) return &dsp;
  }
  return nullptr;
}

int ArgumentsOf(uint8_t command) {
  switch (command) {
    case 0x40: return 1;
    case 0x14: return 2;
    default: return 0;
  }
}

void StartTransfer(Dsp& dsp) {
  const uint32_t lengthBytes = uint32_t(dsp.arguments[0] | (dsp.arguments[1] << 8)) + 1;
  // The time constant is at most 255, so the divisor stays between 1 and 256; 131 gives 1000000 /
  // 125 = 8000 Hz.
  const uint32_t rateHz = 1000000 / (256 - uint32_t(dsp.timeConstant));
  std::vector<uint8_t> samples = DmaTransferChannel1(lengthBytes);
  // A masked channel, or one not set to read memory, yields no bytes, and the host is then not
  // called.
  if (!samples.empty()) MachineHost().StartSample(std::move(samples), rateHz);
}

void RunCommand(Dsp& dsp) {
  switch (dsp.command) {
    case 0xD1: dsp.speakerOn = true; break;
    case 0xD3: dsp.speakerOn = false; break;
    case 0x40: dsp.timeConstant = dsp.arguments[0]; break;
    case 0x14: StartTransfer(dsp); break;
    default: break;
  }
  dsp.command = 0;
  dsp.argumentsHad = 0;
}

void WriteCommandOrData(Dsp& dsp, uint8_t value) {
  // A command stays pending only if it takes arguments, two at most, so the index cannot pass the
  // end of the array. While one is pending, every byte is data, even one that equals a command
  // code.
  if (dsp.command != 0) {
    dsp.arguments[dsp.argumentsHad++] = value;
    if (dsp.argumentsHad == ArgumentsOf(dsp.command)) RunCommand(dsp);
    return;
  }
  dsp.command = value;
  if (ArgumentsOf(value) == 0) RunCommand(dsp);
}

uint8_t DspPortIn(uint16_t port) {
  Dsp* dsp = DspAt(port);
  if (!dsp) return 0xFF;
  switch (port - dsp->base) {
    case 0x0A: {
      if (dsp->readData.empty()) return 0xFF;
      const uint8_t value = dsp->readData.front();
      dsp->readData.pop_front();
      return value;
    }
    case 0x0C: return 0x00;  // never busy
    case 0x0E: return dsp->readData.empty() ? 0x00 : 0x80;
    default: return 0xFF;
  }
}

void DspPortOut(uint16_t port, uint8_t value) {
  Dsp* dsp = DspAt(port);
  if (!dsp) return;
  switch (port - dsp->base) {
    case 0x06:
      if ((value & 1) != 0) {
        // The reset happens on the 1 to 0 change; a 0 without a 1 before it does nothing. It drops
        // any half-written command and unread data, but the base is carried over because DspAt
        // finds the DSP by it.
        dsp->resetHigh = true;
      } else if (dsp->resetHigh) {
        const uint16_t base = dsp->base;
        *dsp = Dsp{};
        dsp->base = base;
        dsp->readData.push_back(0xAA);
      }
      break;
    case 0x0C: WriteCommandOrData(*dsp, value); break;
    default: break;
  }
}

}  // namespace

void AttachSoundBlaster(uint16_t base) {
  // A base that falls within an existing DSP's 16 ports, or a seventh card, is ignored.
  if (DspAt(base) || blaster.count == int(blaster.dsps.size())) return;
  blaster.dsps[blaster.count++].base = base;
  AttachPorts(base, uint16_t(base + 15), DspPortIn, DspPortOut);
}

void ResetSoundBlaster() {
  blaster = SoundBlasterState{};
  if (MachineHost().HasAudio()) AttachSoundBlaster(kSoundBlasterBase);
}
