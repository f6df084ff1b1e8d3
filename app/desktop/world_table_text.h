#pragma once
// The world table as `spindropper --world-table` prints it on the terminal: one line an entry,
// the rank, the name as the game shows it (UTF-8), the time as hh:mm.ss, the date and the replay
// to watch, in columns.

#include <string>
#include <vector>

#include "replay/world/world_api.h"

std::string WorldTableText(const std::string& heading, const std::vector<WorldTableEntry>& entries);
