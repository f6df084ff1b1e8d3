// The SDL host's present path in a real window under an X server of the test's own (Xvfb, which
// has no GPU): which frames reach the window, and where each game pixel lands in each way of
// scaling, read back from screenshots as palette indices. Both ways of presenting are tried: the
// host's own pass (what it takes here by itself) and SDL's renderer, forced (Mesa's llvmpipe).
//
// With SPINDROPPER_SCALING_SHOTS=FOLDER the screenshots of the play screen in each way of scaling
// are also written there as PNG files (docs/images/scaling-*.png are made from them).

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/picture/colour.h"
#include "platform/host/picture/picture_scaler.h"
#include "platform/host/picture/png_image.h"
#include "platform/host/sdl/sdl_host.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

namespace {

// One X server for the whole test program, large enough for a 1920x1080 window.
XvfbServer& Server() {
  static XvfbServer server("2048x1200");
  return server;
}

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const std::size_t at = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return (uint32_t(rgb[at]) << 16) | (uint32_t(rgb[at + 1]) << 8) | rgb[at + 2];
  }
};

// A 320x200 frame and its DAC.
struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::array<uint8_t, 768> palette{};
  uint32_t Shown(uint8_t index) const {
    return (uint32_t(ExpandDacComponent(palette[index * 3])) << 16) |
           (uint32_t(ExpandDacComponent(palette[index * 3 + 1])) << 8) |
           ExpandDacComponent(palette[index * 3 + 2]);
  }
};

// Every index its own colour, in a pattern of one-pixel detail: a pixel's neighbours all differ.
Frame PatternFrame() {
  Frame frame;
  for (int i = 0; i < 256; ++i) {
    frame.palette[std::size_t(i) * 3] = uint8_t(i % 64);
    frame.palette[std::size_t(i) * 3 + 1] = uint8_t((i / 64) * 20);
    frame.palette[std::size_t(i) * 3 + 2] = uint8_t(63 - i % 64);
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) frame.pixels[std::size_t(y * 320 + x)] = uint8_t(x * 3 + y * 29);
  }
  return frame;
}

// The play screen of the README's picture (a frame of the headless runner at 3x, RGB), back as
// indices and a DAC.
std::optional<Frame> PlayFrame() {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::FILE* file = std::fopen(SPINDROPPER_SOURCE_DIR "/docs/images/play.png", "rb");
  if (!file) return std::nullopt;
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  unsigned char* rgb =
      stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 3);
  if (!rgb) return std::nullopt;
  Frame frame;
  std::map<uint32_t, int> indices;
  bool fits = width == 960 && height == 600;
  for (int y = 0; fits && y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const unsigned char* p = rgb + (std::size_t(y * 3) * 960 + std::size_t(x * 3)) * 3;
      const uint32_t colour = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      auto [at, added] = indices.emplace(colour, int(indices.size()));
      if (at->second > 255) {
        fits = false;
        break;
      }
      if (added) {
        for (int c = 0; c < 3; ++c)
          frame.palette[std::size_t(at->second) * 3 + c] = uint8_t(p[c] >> 2);
      }
      frame.pixels[std::size_t(y * 320 + x)] = uint8_t(at->second);
    }
  }
  stbi_image_free(rgb);
  if (!fits) return std::nullopt;
  return frame;
}

struct PresentCase {
  const char* renderer;
  const char* scaling;
};

class PresentInAWindow : public testing::TestWithParam<PresentCase> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import", "xdpyinfo"}) {
      if (!HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ASSERT_TRUE(Server().Ready()) << "Xvfb did not start";
    setenv("DISPLAY", Server().Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    SdlHostSettings settings;
    settings.soundOff = true;
    settings.renderer = GetParam().renderer;
    settings.scaling = GetParam().scaling;
    settings.presentation = "immediate";
    host_.emplace(settings);
    ASSERT_TRUE(host_->CanOpenDisplay());
    host_->OpenDisplay();
    window_ = RunCommand("xdotool search --sync --pid " + std::to_string(getpid()) +
                         " --name '^Spindropper$' | head -n 1")
                  .output;
    while (!window_.empty() && window_.back() == '\n') window_.pop_back();
    ASSERT_FALSE(window_.empty());
  }

  void Present(const Frame& frame) {
    host_->PumpEvents();
    HostEvent ignored;
    while (host_->NextEvent(ignored)) {
    }
    host_->PresentFrame(DisplayFrame{frame.pixels, frame.palette, retrace_++});
  }

  // At the screen's corner, so that all of the window is on the screen to be photographed.
  void Resize(int width, int height) {
    RunCommand("xdotool windowmove --sync " + window_ + " 0 0 windowsize --sync " + window_ + " " +
               std::to_string(width) + " " + std::to_string(height));
  }

  // The window as the X server shows it.
  std::optional<Screenshot> Photograph() {
    const std::string ppm =
        RunCommand("import -window " + window_ + " -depth 8 ppm:- 2>/dev/null").output;
    Screenshot shot;
    int maxValue = 0;
    int consumed = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &maxValue,
                    &consumed) != 3 ||
        maxValue != 255) {
      return std::nullopt;
    }
    const std::size_t size = std::size_t(shot.width) * std::size_t(shot.height) * 3;
    if (ppm.size() < std::size_t(consumed) + 1 + size) return std::nullopt;
    shot.rgb.assign(ppm.begin() + consumed + 1, ppm.begin() + std::ptrdiff_t(consumed + 1 + size));
    return shot;
  }

  // Until the window shows the size asked for and something of the frame (a resize and a present
  // reach the server in their own time).
  std::optional<Screenshot> PhotographAt(int width, int height, const Frame& frame) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      Present(frame);
      auto shot = Photograph();
      if (shot && shot->width == width && shot->height == height && Misplaced(*shot, frame) == 0) {
        return shot;
      }
      usleep(20'000);
      if (attempt == 199) return shot;
    }
    return std::nullopt;
  }

  // The game pixels whose centre in the window does not show their colour.
  int Misplaced(const Screenshot& shot, const Frame& frame) const {
    ScalingMode mode = ScalingMode::Sharp;
    ParseScalingMode(GetParam().scaling, mode);
    const PictureRect p = LayOutPicture(mode, shot.width, shot.height).picture;
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const int sx = p.x + int((x + 0.5) * p.width / 320);
        const int sy = p.y + int((y + 0.5) * p.height / 200);
        wrong += shot.At(sx, sy) != frame.Shown(frame.pixels[std::size_t(y * 320 + x)]);
      }
    }
    // The bars are black.
    if (p.x > 0) wrong += shot.At(p.x / 2, shot.height / 2) != 0;
    if (p.y > 0) wrong += shot.At(shot.width / 2, p.y / 2) != 0;
    return wrong;
  }

  std::optional<SdlHost> host_;
  std::string window_;
  uint64_t retrace_ = 1;
};

TEST_P(PresentInAWindow, AnUnchangedFrameIsNotPresentedAndAPaletteChangeAloneIs) {
  Frame frame = PatternFrame();
  Present(frame);
  EXPECT_EQ(host_->FramesShown(), 1u);
  Present(frame);
  Present(frame);
  EXPECT_EQ(host_->FramesShown(), 1u) << "the same pixels and palette: nothing presented";
  frame.palette[5 * 3] = uint8_t(frame.palette[5 * 3] ^ 1);
  Present(frame);
  EXPECT_EQ(host_->FramesShown(), 2u) << "a palette change alone is presented";
  frame.pixels[32000] = uint8_t(frame.pixels[32000] + 1);
  Present(frame);
  EXPECT_EQ(host_->FramesShown(), 3u);
  // A window that changed size is drawn again, with the same frame.
  Resize(800, 600);
  ASSERT_TRUE(PhotographAt(800, 600, frame).has_value());
  EXPECT_GE(host_->FramesShown(), 4u);
}

TEST_P(PresentInAWindow, EveryGamePixelShowsItsColourWhereItBelongsAtTwoSizes) {
  const Frame frame = PatternFrame();
  for (auto [width, height] : {std::pair{960, 720}, std::pair{1920, 1080}}) {
    Resize(width, height);
    const auto shot = PhotographAt(width, height, frame);
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, width);
    EXPECT_EQ(Misplaced(*shot, frame), 0)
        << GetParam().renderer << " " << GetParam().scaling << " at " << width << "x" << height;
  }
  const char* folder = std::getenv("SPINDROPPER_SCALING_SHOTS");
  const auto play = PlayFrame();
  if (!folder || !play) return;
  for (auto [width, height] : {std::pair{960, 720}, std::pair{1920, 1080}}) {
    Resize(width, height);
    const auto shot = PhotographAt(width, height, *play);
    ASSERT_TRUE(shot.has_value());
    const std::string path = std::string(folder) + "/" + GetParam().renderer + "-" +
                             GetParam().scaling + "-" + std::to_string(width) + "x" +
                             std::to_string(height) + ".png";
    EXPECT_TRUE(WriteRgbPng(path, RgbImage{shot->width, shot->height, shot->rgb})) << path;
  }
}

// The host's own pass paints and sends only the rectangles that changed: after many frames of
// small changes, the window holds exactly the whole frame's picture, every pixel of it.
class PaintedInAWindow : public PresentInAWindow {};

TEST_P(PaintedInAWindow, AfterManySmallChangesTheWindowIsTheWholeFramePixelForPixel) {
  Frame frame = PatternFrame();
  ScalingMode mode = ScalingMode::Sharp;
  ParseScalingMode(GetParam().scaling, mode);
  for (auto [width, height] : {std::pair{960, 720}, std::pair{1440, 1080}}) {
    Resize(width, height);
    const auto before = PhotographAt(width, height, frame);
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(Misplaced(*before, frame), 0);
    // Boxes the size of a spider move a row or a column a frame, a thread grows, a pixel blinks.
    for (int step = 0; step < 40; ++step) {
      for (int box = 0; box < 5; ++box) {
        const int left = 20 + box * 60 + (box % 2 ? step : 0);
        const int top = 10 + box * 30 + (box % 2 ? 0 : step);
        for (int y = top; y < top + 18; ++y) {
          for (int x = left; x < left + 18; ++x)
            frame.pixels[std::size_t(y * 320 + x)] = uint8_t(box * 40 + step);
        }
      }
      frame.pixels[std::size_t(step * 320 + 300)] = 7;
      frame.pixels[std::size_t(199 * 320 + 319)] = uint8_t(step);
      Present(frame);
    }
    const auto shot = PhotographAt(width, height, frame);
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, width);
    const PictureLayout layout = LayOutPicture(mode, width, height);
    std::array<uint32_t, 256> colours{};
    ExpandDacPalette(frame.palette, colours);
    std::vector<uint32_t> want(std::size_t(width) * std::size_t(height));
    std::vector<uint32_t> lines;
    PaintBars(layout, 0xFF000000u, want.data(), width);
    PaintPicture(layout, frame.pixels, colours, want.data(), width, lines);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint32_t pixel = want[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        wrong += shot->At(x, y) != (pixel & 0xFFFFFFu);
      }
    }
    EXPECT_EQ(wrong, 0) << GetParam().scaling << " at " << width << "x" << height;
  }
}

INSTANTIATE_TEST_SUITE_P(Software, PaintedInAWindow,
                         testing::Values(PresentCase{"software", "sharp"},
                                         PresentCase{"software", "nearest"},
                                         PresentCase{"software", "integer"}),
                         [](const testing::TestParamInfo<PresentCase>& param) {
                           return std::string(param.param.scaling);
                         });

INSTANTIATE_TEST_SUITE_P(
    Ways, PresentInAWindow,
    testing::Values(PresentCase{"software", "sharp"}, PresentCase{"software", "nearest"},
                    PresentCase{"software", "integer"}, PresentCase{"accelerated", "sharp"},
                    PresentCase{"accelerated", "nearest"}, PresentCase{"accelerated", "integer"}),
    [](const testing::TestParamInfo<PresentCase>& param) {
      return std::string(param.param.renderer) + "_" + param.param.scaling;
    });

}  // namespace
