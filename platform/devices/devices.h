#pragma once
// The emulated devices behind the port bus and the firmware: each is reset when a program starts
// and shut down when it ends (the display window closes with the program).

void ResetDevices();
void ShutDownDevices();
