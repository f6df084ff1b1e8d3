// spindropper-data-builder: turns the art of assets/ into the game's data file SPINDRP.DAT.
//
//   spindropper-data-builder ASSETS_DIR OUTPUT_FILE
//
// To look at the art as the game draws it, see the contact sheet that every build writes
// (BUILD/contact-sheet.png) or play a scripted run with the headless runner.

#include <cstdio>
#include <exception>
#include <string>

#include "tools/data_builder/data_file.h"

int main(int argumentCount, char** arguments) {
  std::string assetsFolder;
  std::string outputPath;
  for (int index = 1; index < argumentCount; ++index) {
    const std::string argument = arguments[index];
    if (argument.rfind("--", 0) == 0) {
      assetsFolder.clear();  // the builder takes no options
      break;
    } else if (assetsFolder.empty()) {
      assetsFolder = argument;
    } else if (outputPath.empty()) {
      outputPath = argument;
    } else {
      assetsFolder.clear();
      break;
    }
  }
  if (assetsFolder.empty() || outputPath.empty()) {
    std::fprintf(stderr,
                 "usage: spindropper-data-builder ASSETS_DIR OUTPUT_FILE\n"
                 "  Reads the palette, sprites and fonts of ASSETS_DIR, makes the sounds and\n"
                 "  writes the game's data file.\n");
    return 2;
  }
  try {
    const DataBuilder::GameArt art = DataBuilder::LoadGameArt(assetsFolder);
    DataBuilder::WriteFile(outputPath, DataBuilder::BuildDataFile(art));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "spindropper-data-builder: %s\n", error.what());
    return 1;
  }
  return 0;
}
