// The desktop program is a Windows program of the GUI kind: started from the Start menu or the
// Explorer it opens no console window. Started from a console, it has none either, and the
// console does not wait for it; the texts a player asks for on the command line are written into
// that console all the same, after its prompt, as other programs of this kind do. Standard output
// sent to a file or a pipe (spindropper --help > help.txt) stays where it was sent.

#include <windows.h>

#include <cstdio>

#include "app/desktop/terminal.h"

namespace {

// Whether the handle is a console's: a console answers for its mode.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Whether the handle leads somewhere: a file, a pipe or a console.
bool LeadsSomewhere(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

bool StandardOutputIsTerminal() { return IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE)); }

void ReachStartingTerminal() {
  const bool outputSent = LeadsSomewhere(::GetStdHandle(STD_OUTPUT_HANDLE));
  const bool errorsSent = LeadsSomewhere(::GetStdHandle(STD_ERROR_HANDLE));
  if (outputSent && errorsSent) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started without one
  // The game's texts are UTF-8, and so is what the console shows.
  ::SetConsoleOutputCP(CP_UTF8);
  if (!outputSent) std::freopen("CONOUT$", "w", stdout);
  if (!errorsSent) std::freopen("CONOUT$", "w", stderr);
  // The console's prompt came back when the program started: the text begins on a line of its
  // own.
  if (!outputSent) std::fputs("\n", stdout);
}
