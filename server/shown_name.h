#pragma once
// A player's name as the high-score table shows it, in UTF-8: the game writes accents with plain
// characters ("JO{AO" is drawn as JOÃO, "C," as Ç), so the world table writes the letters the
// screen shows rather than the bytes typed.

#include <cstdint>
#include <span>
#include <string>

// The name's code page 850 bytes as the screen shows them: an accent character (' acute,
// ^ circumflex, ` grave, { tilde, | diaeresis) over the letter after it, a comma straight after a
// C or c as its cedilla, the padding blanks at the end left out. A character without a glyph
// of its own (a control code) is shown as U+FFFD.
std::string ShownName(std::span<const uint8_t> name);
