#pragma once
// Which of the game's 320x200 pixels changed since the window last showed them, and the few
// rectangles of the picture that cover them: a host whose window keeps the last frame paints and
// sends only those.
//
// In play the changes are small and scattered: the edges of the spiders that moved a row, the
// ends of their threads, the cannon, the panel's clock, most of them on the spiders' 17 columns.
// Whole changed rows would be many times more than that, each of them the width of the screen.
// So the rows are taken in bands of kBandRows; in each band the columns that changed in any of
// its rows make runs (gaps of up to kColumnGapPixels closed, as each rectangle costs the window
// system a request), and each run becomes a rectangle as tall as the rows it changed in. A
// rectangle that lines up with one reaching the band above is joined to it where that paints
// little more: a spider's box comes out as one rectangle, not one a band.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/picture/letterbox.h"
#include "platform/host/picture/picture_scaler.h"

class ChangedPixels {
 public:
  static constexpr int kBandRows = 8;
  static constexpr int kColumnGapPixels = 8;
  // A joined rectangle may cover at most this many game pixels that neither part covered.
  static constexpr int kJoinWastePixels = 64;

  // Marks the pixels of game row `row` (0 to 199) in which `now` differs from `shown`, each of
  // 320 pixels; true when any did. A row out of range marks nothing.
  bool MarkRow(int row, const uint8_t* shown, const uint8_t* now);
  // Marks pixels [first, last) of a row, clipped to the picture.
  void Mark(int row, int first, int last);
  void MarkAll();
  void Clear();
  bool Any() const;
  bool IsMarked(int x, int y) const;

  // Rectangles of game pixels that together cover every marked pixel, in the order of their
  // bands; none when nothing is marked.
  std::vector<PictureRect> Rectangles() const;

 private:
  static constexpr int kRowWords = kGameWidth / 64;

  bool Touches(int row, int first, int last) const;

  std::array<uint64_t, std::size_t(kGameHeight) * kRowWords> bits_{};
};
