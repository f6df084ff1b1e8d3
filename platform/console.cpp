/*
 * Hands texts, decimal numbers and line ends to the machine's host, which StartMachine must have
 * set.
 */
#include "platform/console.h"

#include <string>

#include "platform/host/host.h"
#include "platform/machine.h"

void ConsoleWrite(const ShortText& text) { MachineHost().WriteConsole(text.Utf8()); }

void ConsoleWrite(int32_t number) { MachineHost().WriteConsole(std::to_string(number)); }

void ConsoleEndLine() { MachineHost().WriteConsole("\r\n"); }
