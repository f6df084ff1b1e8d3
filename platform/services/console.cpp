#include "platform/services/console.h"

#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/host/host.h"
#include "platform/host/keyboard/code_page_850.h"

namespace {

// A text screen of 80x25 holds 2000 characters; a few screens' worth of text is kept.
constexpr std::size_t kScreenTextBytes = 8192;

std::string screenText;

void Write(const std::string& utf8) {
  MachineHost().WriteConsole(utf8);
  screenText += utf8;
  if (screenText.size() > kScreenTextBytes) {
    std::size_t cut = screenText.size() - kScreenTextBytes;
    // Never in the middle of a character: UTF-8's continuation bytes are 10xxxxxx.
    while (cut < screenText.size() && (uint8_t(screenText[cut]) & 0xC0) == 0x80) ++cut;
    screenText.erase(0, cut);
  }
}

}  // namespace

void ConsoleWrite(const ShortText& text) { Write(text.Utf8()); }

void ConsoleWrite(int32_t number) { Write(std::to_string(number)); }

void ConsoleEndLine() { Write("\r\n"); }

void DosPrintString(RealPointer text) {
  std::vector<uint8_t> characters;
  for (uint32_t offset = text.offset; offset <= 0xFFFF; ++offset) {
    const uint8_t character = MemoryBytes(RealPointer{text.segment, uint16_t(offset)}, 1)[0];
    if (character == '$') break;
    characters.push_back(character);
  }
  Write(Cp850ToUtf8(characters));
}

const std::string& ConsoleScreenText() { return screenText; }

void ClearConsoleScreen() { screenText.clear(); }
