#pragma once
// A message box of the desktop, for what a player who started the program from a menu must see.

#include <string>

// Shows the UTF-8 text in an error message box with the title and waits until it is closed.
// False when no box could be shown (no display): the text is on the console all the same.
bool ShowErrorMessageBox(const std::string& title, const std::string& text);
