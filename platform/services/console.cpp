#include "platform/services/console.h"

#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/host/code_page_850.h"
#include "platform/host/host.h"

void ConsoleWrite(const ShortText& text) { MachineHost().WriteConsole(text.Utf8()); }

void ConsoleWrite(int32_t number) { MachineHost().WriteConsole(std::to_string(number)); }

void ConsoleEndLine() { MachineHost().WriteConsole("\r\n"); }

void DosPrintString(RealPointer text) {
  std::vector<uint8_t> characters;
  for (uint32_t offset = text.offset; offset <= 0xFFFF; ++offset) {
    const uint8_t character = MemoryBytes(RealPointer{text.segment, uint16_t(offset)}, 1)[0];
    if (character == '$') break;
    characters.push_back(character);
  }
  MachineHost().WriteConsole(Cp850ToUtf8(characters));
}
