#pragma once
// The tools that draw from a data file (the contact sheet, the icons) draw as the program under
// the virtual host, from what the start-up's own loader made of the file: the sprites and fonts
// live in the emulated heap as in the game, and a file the game could not load gives them
// nothing. The file lies as SPINDRP.DAT in the program's run folder on a disk in memory: nothing
// is made in the temporary directory, so nothing can be left there.

#include <filesystem>
#include <string>

#include "resources/resource_file.h"

// Loads the data file as the program and calls `draw` with what was loaded. Returns what went
// wrong (the file could not be read, or the load ended the program: its exit code and console),
// or an empty text when the program ran to its end.
std::string DrawFromDataFile(const std::filesystem::path& dataFile,
                             void (*draw)(const LoadedResources& loaded));
