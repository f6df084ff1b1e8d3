#pragma once
// The text console: code page 850 texts written to the terminal as UTF-8.

#include <cstdint>

#include "platform/short_text.h"

void ConsoleWrite(const ShortText& text);
void ConsoleWrite(int32_t number);
// Carriage return and line feed.
void ConsoleEndLine();
