#pragma once
// The text console: code page 850 texts written to the terminal as UTF-8.

#include <cstdint>
#include <string>

#include "platform/core/memory.h"
#include "platform/services/short_text.h"

// The run-time's console writes.
void ConsoleWrite(const ShortText& text);
void ConsoleWrite(int32_t number);
// Carriage return and line feed.
void ConsoleEndLine();

// The operating system's print service (interrupt 21h, AH = 09h, the text's address in DS:DX):
// writes the code page 850 text in memory up to, not including, its first "$". The "$" is looked
// for up to the end of the text's 64 KiB segment; a text without one is written up to there.
void DosPrintString(RealPointer text);

// What the console shows: the UTF-8 text written since the display last changed mode (a mode set
// clears the screen), up to its last few screens' worth. The desktop program shows it in a message
// box when the program stops where no terminal shows it.
const std::string& ConsoleScreenText();
// A mode set's clearing of the screen.
void ClearConsoleScreen();
