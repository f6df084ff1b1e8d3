#pragma once
// A stop the player must see even without a terminal: started from the desktop's menu, the
// program's standard output goes nowhere a player looks, so a stop at start-up (the data file's
// read error, the font error, no VGA display), a runtime error, or a setting that is not right is
// shown in a message box as well, with the console's own text. The console text stays as it is.

#include <string>

#include "platform/services/program.h"

// Whether a stop is shown in a message box: only when standard output is not a terminal.
bool ShowsStopInMessageBox(bool standardOutputIsTerminal, const ProgramEnding& ending);

// The box's text: the console's lines with "\n" for their ends and the empty lines around them
// dropped; each line keeps its blanks, as the console shows them.
std::string StopMessageText(const std::string& consoleText);

// The box's title.
inline constexpr const char* kStopMessageTitle = "Spindropper";
