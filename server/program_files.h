#pragma once
// Where the server's programs find what they run with: the data file of the build or of the
// install, and the verifier program beside the server.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The folder of the running program.
std::filesystem::path ProgramFolder();
// The data file the game is played with: run/SPINDRP.DAT beside the program in the build tree,
// else the install's (share/spindropper/SPINDRP.DAT beside bin/), else the build's own path.
std::filesystem::path DefaultDataFile();
// spindropper-verify beside the program.
std::filesystem::path DefaultVerifier();

// The whole file; empty with the reason in `error` when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path, std::string* error);
