/*
 * Routes each port read or write to the handler attached to that port, and records the accesses
 * while the log runs.
 */
#include "platform/port_bus.h"

#include <array>

namespace {

struct PortDevice {
  PortReader reader = nullptr;
  PortWriter writer = nullptr;
};

struct PortBusState {
  std::array<PortDevice, 0x10000> devices{};
  bool logging = false;
  std::vector<PortAccess> log;
};

PortBusState bus;

}  // namespace

void AttachPorts(uint16_t firstPort, uint16_t lastPort, PortReader reader, PortWriter writer) {
  // The counter is 32 bits wide because a 16-bit one would wrap to 0 and never pass a lastPort of
  // 0xFFFF.
  for (uint32_t port = firstPort; port <= lastPort; ++port) bus.devices[port] = {reader, writer};
}

void DetachAllPorts() {
  bus.devices.fill({});
  StopPortLog();
}

uint8_t PortIn(uint16_t port) {
  const PortDevice& device = bus.devices[port];
  const uint8_t value = device.reader ? device.reader(port) : 0xFF;
  if (bus.logging) bus.log.push_back({false, port, value});
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  // Logged before the writer runs, and even when none is attached.
  if (bus.logging) bus.log.push_back({true, port, value});
  const PortDevice& device = bus.devices[port];
  if (device.writer) device.writer(port, value);
}

void StartPortLog() {
  bus.log.clear();
  bus.logging = true;
}

const std::vector<PortAccess>& PortLog() { return bus.log; }

void StopPortLog() {
  bus.logging = false;
  // PortLog's reference shows an empty log after this, so read it first.
  bus.log.clear();
}
