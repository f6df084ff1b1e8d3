/*
 * Captures an X window into a file with xwd and reads the dump by hand. Capture works out the byte
 * order, colour masks, line length and letterbox once; GamePixel then turns a game coordinate into
 * a position in the kept dump. GamePixel checks no bounds, so x must be 0 to 319 and y 0 to 199.
 */
#include "tests/support/window_picture.h"

#include <algorithm>
#include <cstdlib>

#include "tests/support/child_process.h"

std::optional<WindowPicture> WindowPicture::Capture(const std::string& display,
                                                    const std::string& window,
                                                    const std::filesystem::path& capture) {
  const std::string command = "export DISPLAY=" + display + "; xwd -silent -id " + window + " > " +
                              capture.string() + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  WindowPicture picture;
  picture.xwd_ = ReadText(capture);
  const std::string& xwd = picture.xwd_;
  // Header words have their most significant byte first, whatever the order of the pixels. A word
  // past the end reads as 0, so an empty capture fails the check of bitsPerPixel.
  auto word = [&](std::size_t at) {
    if (at + 4 > xwd.size()) return uint32_t(0);
    return uint32_t(uint8_t(xwd[at])) << 24 | uint32_t(uint8_t(xwd[at + 1])) << 16 |
           uint32_t(uint8_t(xwd[at + 2])) << 8 | uint32_t(uint8_t(xwd[at + 3]));
  };
  const uint32_t headerBytes = word(0), width = word(16), height = word(20);
  picture.byteOrder_ = word(28);
  const uint32_t bitsPerPixel = word(44);
  picture.bytesPerLine_ = word(48);
  picture.redMask_ = word(56);
  picture.greenMask_ = word(60);
  picture.blueMask_ = word(64);
  const uint32_t colours = word(76);
  if (bitsPerPixel != 32 || width < 320 || height < 200) return std::nullopt;
  // The colour table, 12 bytes an entry, lies between the header and the pixels.
  picture.pixelsAt_ = headerBytes + 12 * std::size_t(colours);
  if (xwd.size() < picture.pixelsAt_ + std::size_t(picture.bytesPerLine_) * height) {
    return std::nullopt;
  }
  // The picture keeps 4:3 inside the window, with bars where the window is wider or taller.
  picture.contentWidth_ = std::min(double(width), height * 4.0 / 3.0);
  picture.contentHeight_ = picture.contentWidth_ * 3.0 / 4.0;
  // The bars share what is left: a window of 1000x600 holds a picture of 800x600, with left_ 100
  // and top_ 0.
  picture.left_ = (width - picture.contentWidth_) / 2;
  picture.top_ = (height - picture.contentHeight_) / 2;
  return picture;
}

std::array<uint8_t, 3> WindowPicture::GamePixel(int x, int y) const {
  auto channel = [](uint32_t value, uint32_t mask) {
    // Mask and value move down together until the mask's lowest bit is at 0: a mask of 0xff0000
    // shifts both by 16. An empty mask gives 0.
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      value >>= 1;
    }
    return uint8_t(value & mask);
  };
  // The half aims at the pixel's middle: at 640x480, x 0 gives column 1 and x 1 gives column 3.
  const std::size_t px = std::size_t(left_ + (x + 0.5) * contentWidth_ / 320);
  const std::size_t py = std::size_t(top_ + (y + 0.5) * contentHeight_ / 200);
  const std::size_t at = pixelsAt_ + py * bytesPerLine_ + px * 4;
  uint32_t value = 0;
  for (int b = 0; b < 4; ++b) {
    const uint32_t byte = uint8_t(xwd_[at + std::size_t(b)]);
    value |= byteOrder_ == 0 ? byte << (8 * b) : byte << (8 * (3 - b));
  }
  return {channel(value, redMask_), channel(value, greenMask_), channel(value, blueMask_)};
}
