// spindropper-data-builder: turns the art of assets/ into the game's data file SPINDRP.DAT.
//
//   spindropper-data-builder ASSETS_DIR OUTPUT_FILE [--preview PNG]

#include <cstdio>
#include <exception>
#include <string>

#include "tools/data_builder/data_file.h"
#include "tools/data_builder/preview.h"

int main(int argumentCount, char** arguments) {
  std::string assetsFolder;
  std::string outputPath;
  std::string previewPath;
  for (int index = 1; index < argumentCount; ++index) {
    const std::string argument = arguments[index];
    if (argument == "--preview" && index + 1 < argumentCount) {
      previewPath = arguments[++index];
    } else if (argument.rfind("--", 0) == 0) {
      assetsFolder.clear();  // an unknown option, or --preview without its file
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
                 "usage: spindropper-data-builder ASSETS_DIR OUTPUT_FILE [--preview PNG]\n"
                 "  Reads the palette, sprites and fonts of ASSETS_DIR, makes the sounds and\n"
                 "  writes the game's data file; --preview also writes a picture of the art.\n");
    return 2;
  }
  try {
    const GameArt art = LoadGameArt(assetsFolder);
    WriteFile(outputPath, BuildDataFile(art));
    if (!previewPath.empty()) WritePreview(art, previewPath);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "spindropper-data-builder: %s\n", error.what());
    return 1;
  }
  return 0;
}
