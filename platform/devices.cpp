#include "platform/devices.h"

#include "platform/timer.h"

void ResetDevices() { ResetTimer(); }

void ShutDownDevices() {}
