#pragma once
// The 8-bit I/O port bus. Devices attach a reader and a writer to a range of ports; a port with
// no device reads FFh and ignores writes. Tests may log every access in order.

#include <cstdint>
#include <vector>

using PortReader = uint8_t (*)(uint16_t port);
using PortWriter = void (*)(uint16_t port, uint8_t value);

void AttachPorts(uint16_t firstPort, uint16_t lastPort, PortReader reader, PortWriter writer);
void DetachAllPorts();

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

struct PortAccess {
  bool isWrite = false;
  uint16_t port = 0;
  uint8_t value = 0;
  bool operator==(const PortAccess&) const = default;
};

// Starts (or restarts, emptied) the log of port accesses.
void StartPortLog();
// The accesses logged since StartPortLog; the log goes on.
const std::vector<PortAccess>& PortLog();
void StopPortLog();
