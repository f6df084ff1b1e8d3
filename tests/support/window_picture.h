#pragma once
// A window of an X server as a test sees it: captured with xwd, and the game's 320x200 pixels
// looked up through the window's 4:3 letterbox, at the centre of each, where the sharp scaling
// shows the pixel's own colour.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class WindowPicture {
 public:
  // The window `window` of `display` (":93"), through a capture file at `capture`; nothing when
  // it cannot be captured or is not a 32-bit picture of at least 320x200.
  static std::optional<WindowPicture> Capture(const std::string& display, const std::string& window,
                                              const std::filesystem::path& capture);

  // The red, green and blue of the game's pixel at column x and row y.
  std::array<uint8_t, 3> GamePixel(int x, int y) const;

 private:
  std::string xwd_;
  uint32_t byteOrder_ = 0, bytesPerLine_ = 0;
  uint32_t redMask_ = 0, greenMask_ = 0, blueMask_ = 0;
  std::size_t pixelsAt_ = 0;
  double left_ = 0, top_ = 0, contentWidth_ = 0, contentHeight_ = 0;
};
