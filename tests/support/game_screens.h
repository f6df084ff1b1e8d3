#pragma once
// The game's screens as a window under an X server of the test's own shows them
// (window_picture.h): a frame of the golden runs found in it, two pictures alike, and the
// high-score table with its rows and its name entry. Each is false, or 0, for a window that could
// not be captured.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "tests/support/window_picture.h"

// A frame of the game's 320x200 in a PNG file (the golden runs' approved frames, the headless
// runner's), as red, green and blue; empty when the file holds none.
std::vector<uint8_t> FrameOfPng(const std::filesystem::path& png);

// The share, 0 to 1, of the game's pixels in the rectangle (every `step`-th one each way) that
// show the colour the frame gives them. Only the pixels the frame draws (not black, the screens'
// ground) are looked at, so that a black window is like no frame.
double ShareLike(const std::optional<WindowPicture>& picture, const std::vector<uint8_t>& frame,
                 int left, int top, int width, int height, int step = 2);

// The share, 0 to 1, of the game's pixels in the rectangle that show the same colour in both.
double ShareSame(const std::optional<WindowPicture>& picture,
                 const std::optional<WindowPicture>& other, int left, int top, int width,
                 int height, int step = 2);

// Whether it shows the high-score table: the bands of palette colours 23 down to 16 with column 0
// black, the colours being those of the data file's palette, which the table shows faded in.
bool ShowsTable(const std::optional<WindowPicture>& picture, const std::filesystem::path& dataFile);
// Whether it shows the table asking for a name: the question's text over band 17 as well.
bool ShowsNameEntry(const std::optional<WindowPicture>& picture,
                    const std::filesystem::path& dataFile);
// Whether the table's last row, its tenth place, is drawn: text over its band.
bool ShowsTheTablesLastRow(const std::optional<WindowPicture>& picture,
                           const std::filesystem::path& dataFile);
