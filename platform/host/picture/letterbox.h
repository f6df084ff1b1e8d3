#pragma once
// Where the 4:3 picture lies in a window of any size: as large as fits, centred, with black bars
// on the two sides that are left over.

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  constexpr bool operator==(const PictureRect&) const = default;
};

// The 320x200 mode is shown as 320x240 units: each pixel 1.2 times as tall as wide.
constexpr PictureRect FitPicture(int windowWidth, int windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return PictureRect{};
  // Width over height of the picture is 4:3; whichever side of the window is short sets the size.
  int width = windowWidth;
  int height = windowWidth * 3 / 4;
  if (height > windowHeight) {
    height = windowHeight;
    width = windowHeight * 4 / 3;
  }
  return PictureRect{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}
