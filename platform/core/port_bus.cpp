#include "platform/core/port_bus.h"

#include <array>

namespace {

struct PortDevice {
  PortReader reader = nullptr;
  PortWriter writer = nullptr;
};

// Each port names its device by a small index, 0 for none: a table of 64 KiB instead of a pair of
// handlers for every one of the 65536 ports.
constexpr std::size_t kMaxDevices = 32;

struct PortBusState {
  std::array<uint8_t, 0x10000> deviceOfPort{};
  std::array<PortDevice, kMaxDevices> devices{};
  std::size_t deviceCount = 1;  // index 0 is "no device"
  bool logging = false;
  std::vector<PortAccess> log;
};

PortBusState bus;

}  // namespace

void AttachPorts(uint16_t firstPort, uint16_t lastPort, PortReader reader, PortWriter writer) {
  std::size_t index = 1;
  while (index < bus.deviceCount &&
         !(bus.devices[index].reader == reader && bus.devices[index].writer == writer)) {
    ++index;
  }
  if (index == bus.deviceCount) {
    if (bus.deviceCount == kMaxDevices) return;  // more devices than any PC of ours has
    bus.devices[bus.deviceCount++] = {reader, writer};
  }
  for (uint32_t port = firstPort; port <= lastPort; ++port) bus.deviceOfPort[port] = uint8_t(index);
}

void DetachAllPorts() {
  bus.deviceOfPort.fill(0);
  bus.devices.fill({});
  bus.deviceCount = 1;
  StopPortLog();
}

uint8_t PortIn(uint16_t port) {
  const PortDevice& device = bus.devices[bus.deviceOfPort[port]];
  const uint8_t value = device.reader ? device.reader(port) : 0xFF;
  if (bus.logging) bus.log.push_back({false, port, value});
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  if (bus.logging) bus.log.push_back({true, port, value});
  const PortDevice& device = bus.devices[bus.deviceOfPort[port]];
  if (device.writer) device.writer(port, value);
}

void StartPortLog() {
  bus.log.clear();
  bus.logging = true;
}

const std::vector<PortAccess>& PortLog() { return bus.log; }

void StopPortLog() {
  bus.logging = false;
  bus.log.clear();
}
