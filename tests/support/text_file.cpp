/*
 * Reads a file's bytes unchanged, in binary mode, into one string.
 */
#include "tests/support/text_file.h"

#include <fstream>
#include <sstream>

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
