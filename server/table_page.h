#pragma once
// The world table as a plain HTML page (GET /table), for a browser without the game's page:
// every entry with a link to watch its run, in the game's page (?watch=ID) where this server
// serves it, else the replay file for `spindropper --watch`.

#include <string>
#include <vector>

#include "server/storage.h"

// `day` is the day of the table shown, empty for all time; `today` the day it is now.
std::string TablePage(const std::vector<TableRow>& rows, const std::string& day,
                      const std::string& today, bool servesGamePage);

// The text with &, <, >, " and ' written as HTML's entities.
std::string HtmlEscaped(const std::string& text);
