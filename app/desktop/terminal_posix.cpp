/*
 * Answers from isatty; standard output needs no reattaching on POSIX.
 */
#include <unistd.h>

#include "app/desktop/terminal.h"

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void ReachStartingTerminal() {}
