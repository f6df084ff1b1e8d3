// PNG pictures of the display: an indexed PNG keeps the very indices and colours of the frame,
// and a viewer shows it in the window's colours.

#include "platform/host/picture/png_image.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host/picture/colour.h"
#include "platform/host/picture/screenshot_files.h"
#include "platform/host/picture/shown_picture.h"
#include "tests/support/temp_folder.h"

namespace {

// Writes pictures to a temporary folder and reads them back, once with the program's own reader,
// which must return the same indices and six-bit colours, and once with stb_image, which sees what
// a viewer would show. The Frame made by TestFrame feeds these tests. Later tests cover the steps
// around the writer: ReserveScreenshotFiles picks a pair of unused names for a moment in time, and
// ShownPicture turns indices and a palette into scaled RGB bytes.
struct Frame {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
};

// Every index in use, and a palette with entries alike in colour (as fades make them), so that
// only the indices themselves tell the pixels apart.
Frame TestFrame(int width, int height) {
  Frame frame{std::vector<uint8_t>(std::size_t(width * height)), std::vector<uint8_t>(768)};
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = uint8_t(i * 7 + i / 13);
  // Each six bytes share a value, so entries come in equal pairs: 2 and 3 are both (1, 1, 1). The
  // values wrap after 64 pairs, which makes entry 128 like entry 0. A writer that merged equal
  // colours would lose the difference between such indices.
  for (std::size_t i = 0; i < frame.palette.size(); ++i) frame.palette[i] = uint8_t(i / 6 % 64);
  return frame;
}

TEST(PngImage, AnIndexedPngReadsBackAsTheSameIndicesAndSixBitColours) {
  TempFolder folder;
  const Frame frame = TestFrame(320, 200);
  std::string error;
  ASSERT_TRUE(WritePng(folder / "frame.png", {320, 200, frame.pixels, frame.palette}, 1, &error))
      << error;
  const ReadPngResult read = ReadIndexedPng(folder / "frame.png");
  ASSERT_TRUE(read.Ok()) << read.error;
  EXPECT_EQ(read.width, 320);
  EXPECT_EQ(read.height, 200);
  EXPECT_EQ(read.pixels, frame.pixels);
  // PNG palettes hold eight-bit components, so the six-bit values are widened on writing and must
  // come back exactly on reading.
  EXPECT_EQ(read.palette, frame.palette);

  // Scaled, each index fills a square.
  ASSERT_TRUE(WritePng(folder / "big.png", {320, 200, frame.pixels, frame.palette}, 3));
  const ReadPngResult big = ReadIndexedPng(folder / "big.png");
  ASSERT_TRUE(big.Ok()) << big.error;
  ASSERT_EQ(big.pixels.size(), 960u * 600u);
  for (int y : {0, 2, 3, 599}) {
    for (int x : {0, 2, 3, 959}) {
      EXPECT_EQ(big.pixels[std::size_t(y * 960 + x)],
                frame.pixels[std::size_t(y / 3 * 320 + x / 3)]);
    }
  }
}

TEST(PngImage, AViewerSeesTheWindowsColours) {
  TempFolder folder;
  const Frame frame = TestFrame(16, 9);
  ASSERT_TRUE(WritePng(folder / "frame.png", {16, 9, frame.pixels, frame.palette}, 1));
  std::ifstream in(folder / "frame.png", std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  int width = 0, height = 0, components = 0;
  stbi_uc* rgb =
      stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &components, 3);
  ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
  ASSERT_EQ(width * height, 16 * 9);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      EXPECT_EQ(rgb[i * 3 + channel],
                ExpandDacComponent(frame.palette[frame.pixels[i] * 3u + channel]));
    }
  }
  stbi_image_free(rgb);
}

TEST(PngImage, OnlyIndexedPngsReadBackAndBadInputIsRefused) {
  TempFolder folder;
  const std::vector<uint8_t> rgb(4 * 4 * 3, 200);
  ASSERT_TRUE(WriteRgbPng(folder / "rgb.png", {4, 4, rgb}));
  // A well-formed PNG, but without a palette there are no indices to give back, so it is refused
  // with its own message.
  EXPECT_NE(ReadIndexedPng(folder / "rgb.png").error.find("not an indexed PNG"), std::string::npos);
  const std::string text = "not a picture at all";
  folder.Write("text.png", std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_NE(ReadIndexedPng(folder / "text.png").error.find("not a PNG"), std::string::npos);
  EXPECT_NE(ReadIndexedPng(folder / "missing.png").error.find("cannot read"), std::string::npos);

  const std::vector<uint8_t> few(10);
  std::string error;
  EXPECT_FALSE(WritePng(folder / "short.png", {16, 9, few, std::vector<uint8_t>(768)}, 1, &error));
  EXPECT_FALSE(error.empty());
  // The writer does not make missing folders, unlike ReserveScreenshotFiles below.
  EXPECT_FALSE(WritePng(folder / "no" / "such" / "folder.png",
                        {2, 1, std::vector<uint8_t>(2), std::vector<uint8_t>(768)}, 1, &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace

namespace {

std::tm Moment(int hour, int minute, int second) {
  std::tm moment{};
  moment.tm_year = 2026 - 1900;
  // tm_mon counts from 0, so 11 appears as 12 in the file names, and tm_year counts from 1900.
  moment.tm_mon = 11;
  moment.tm_mday = 24;
  moment.tm_hour = hour;
  moment.tm_min = minute;
  moment.tm_sec = second;
  return moment;
}

TEST(ScreenshotFiles, NamesSortByTimeAndNeverReplaceAFile) {
  TempFolder folder;
  const std::filesystem::path shots = folder / "Pictures" / "Spindropper";
  std::string error;
  const auto first = ReserveScreenshotFiles(shots, Moment(10, 15, 30), &error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(first->frame, shots / "spindropper-20261224-101530-01.png");
  EXPECT_EQ(first->picture, shots / "spindropper-20261224-101530-01-1280x960.png");
  // The temporary stream closes at the end of this statement, so the name is taken on disk before
  // the next call for the same second, which must move on to 02.
  std::ofstream(first->frame) << "kept";

  const auto second = ReserveScreenshotFiles(shots, Moment(10, 15, 30), &error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(second->frame.filename(), "spindropper-20261224-101530-02.png");
  const auto later = ReserveScreenshotFiles(shots, Moment(10, 16, 2), &error);
  ASSERT_TRUE(later) << error;
  EXPECT_EQ(later->frame.filename(), "spindropper-20261224-101602-01.png");
  // Fixed-width numbers make text order the same as time order, with the running number settling
  // files of one second.
  EXPECT_LT(first->frame.filename(), second->frame.filename());
  EXPECT_LT(second->frame.filename(), later->frame.filename());
  std::ifstream kept(first->frame);
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");

  // A picture of that name alone (left by someone else) moves both files on.
  std::ofstream(shots / "spindropper-20261224-111111-01-1280x960.png") << "theirs";
  // Both files share one running number, so a clash on either name skips it for the pair.
  const auto beside = ReserveScreenshotFiles(shots, Moment(11, 11, 11), &error);
  ASSERT_TRUE(beside) << error;
  EXPECT_EQ(beside->frame.filename(), "spindropper-20261224-111111-02.png");
  EXPECT_FALSE(std::filesystem::exists(shots / "spindropper-20261224-111111-01.png"));

  folder.Write("file", {1});
  EXPECT_FALSE(ReserveScreenshotFiles(folder / "file" / "under", Moment(1, 2, 3), &error));
  EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
}

}  // namespace

namespace {

// The screenshot's 1280x960 picture: four screen columns a game column, and the middle of each
// game row pure in the game pixel's colour (the sharp scaling blends only at a row's edges).
TEST(ShownPicture, TheScreenshotsPictureIsTheFrameScaledSharpTo1280x960) {
  std::vector<uint8_t> pixels(64000);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i % 320 + i / 320) % 256);
  std::vector<uint8_t> palette(768);
  // One index up moves each component by 3 * 37 % 64 = 47, modulo 64, so neighbouring game pixels
  // differ in every channel.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t((i * 37) % 64);
  const std::vector<uint8_t> rgb = ShownPicture(pixels, palette, ScalingMode::Sharp, 1280, 960);
  ASSERT_EQ(rgb.size(), 1280u * 960u * 3u);
  for (int y : {0, 1, 57, 100, 199}) {
    const int screenRow = int((y + 0.5) * 4.8);
    for (int x : {0, 1, 159, 319}) {
      const uint8_t index = pixels[std::size_t(y * 320 + x)];
      for (int column = 4 * x; column < 4 * x + 4; ++column) {
        const std::size_t at = (std::size_t(screenRow) * 1280 + std::size_t(column)) * 3;
        for (std::size_t channel = 0; channel < 3; ++channel) {
          ASSERT_EQ(rgb[at + channel], ExpandDacComponent(palette[index * 3u + channel]))
              << "game pixel " << x << "," << y << " at screen column " << column;
        }
      }
    }
  }
  // 100 indices are not a full frame, and the answer is an empty picture, not a partial one.
  EXPECT_TRUE(
      ShownPicture(std::vector<uint8_t>(100), palette, ScalingMode::Sharp, 1280, 960).empty());
}

}  // namespace
