#pragma once
// A file's whole text, for comparing with what a test expects.

#include <filesystem>
#include <string>

// The whole file, or an empty text when there is none.
std::string ReadText(const std::filesystem::path& path);
