#pragma once
// The eleven sprites of the game, each read from a character-map file of the art:
//
//   slot 0
//   colour . 0   transparent
//   colour k 64  body
//   pixels
//   ....kk....
//   ...kkkk...
//
// Every line after "pixels" is one row of the picture, top row first, one character a pixel; all
// rows have the same length. Above "pixels", text after '#' is a comment.

#include <cstdint>
#include <string>
#include <vector>

#include "resources/resource_file_layout.h"

namespace DataBuilder {

struct SpriteArt {
  int slot = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row-major, width * height palette indices
  std::string path;             // the file it came from, for messages
  int firstRowLine = 0;         // line of the top row in that file; the rows follow line by line
};

SpriteArt ReadSpriteFile(const std::string& path);

// Reads every *.txt file of the folder; throws ArtError unless each slot 0 to 10 comes exactly
// once.
std::vector<SpriteArt> ReadSpriteFolder(const std::string& folder);

// The last target height of the title's zoom of a logo, as the title draws it.
int FinalZoomHeight(int width, int height);

}  // namespace DataBuilder
