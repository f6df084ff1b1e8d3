// spindropper-fuzz-seeds FOLDER: writes the fuzzer's starting inputs, small data files of the
// game's layout made in code: a whole file, its second font in each of the nine sizes, files cut
// short at the edges of their pieces, and a few damaged headers.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/resource_file_layout.h"
#include "tests/resources/data_file_fixture.h"

namespace {

void WriteSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: spindropper-fuzz-seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);

  const DataFileSpec base = DefaultDataFile();
  const Bytes whole = DataFileBytes(base);
  WriteSeed(folder, "whole", whole);
  for (const char* tag :
       {"04x04", "05x05", "08x08", "08x10", "10x10", "13x13", "16x16", "18x18", "20x20"}) {
    DataFileSpec spec = base;
    spec.secondFont = FontOfSize(tag);
    WriteSeed(folder, std::string("second-font-") + tag, DataFileBytes(spec));
  }
  // The file cut where the loader moves from one piece to the next, and inside a piece.
  using namespace ResourceFile;
  const struct {
    const char* name;
    int32_t length;
  } cuts[] = {
      {"empty", 0},
      {"no-palette", kPalettePosition},
      {"palette-short-by-one", kFirstSpriteRecordPosition - 1},
      {"no-sprites", kFirstSpriteRecordPosition},
      {"inside-the-first-sprite-header", kFirstSpriteRecordPosition + kSpriteRecordHeaderBytes - 1},
      {"inside-the-first-sprite-pixels",
       kFirstSpriteRecordPosition + kSpriteRecordHeaderBytes + 87},
  };
  for (const auto& cut : cuts) {
    WriteSeed(folder, std::string("cut-") + cut.name,
              Bytes(whole.begin(), whole.begin() + long(cut.length)));
  }
  DataFileSpec zero = base;
  zero.sprites[3] = MakeSprite(0, 0, [](int, int) { return uint8_t(0); });
  zero.sprites[4] = MakeSprite(300, 2, [](int column, int) { return uint8_t(column); });
  WriteSeed(folder, "empty-and-wide-sprites", DataFileBytes(zero));
  DataFileSpec badTag = base;
  badTag.secondFont.tag = "05X05";
  WriteSeed(folder, "bad-tag", DataFileBytes(badTag));
  DataFileSpec big = base;
  big.sprites[0] = MakeSprite(256, 255, [](int column, int row) { return uint8_t(column ^ row); });
  WriteSeed(folder, "largest-sprite", DataFileBytes(big));
  return 0;
}
