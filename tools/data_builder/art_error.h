#pragma once
// The one error the data builder reports: something wrong in a source file of the art, named by
// file and line so that the artist can go straight to it.

#include <stdexcept>
#include <string>

namespace DataBuilder {

class ArtError : public std::runtime_error {
 public:
  // line 0 means the file as a whole (a missing glyph, a missing slot).
  ArtError(const std::string& path, int line, const std::string& message)
      : std::runtime_error(line > 0 ? path + ":" + std::to_string(line) + ": " + message
                                    : path + ": " + message) {}
};

}  // namespace DataBuilder
