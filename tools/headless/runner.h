#pragma once
// Runs a program under the virtual host by a replay script: the keys arrive at their retraces,
// the frames asked for are hashed or written as PNG files, and the window closes at the stop.
// Used by spindropper-headless, the golden runs and the benchmarks alike.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/services/program.h"
#include "tools/headless/script.h"

// FNV-1a, 64 bits.
uint64_t Fnv1a64(std::span<const uint8_t> bytes, uint64_t hash = 0xcbf29ce484222325ull);

// The hash of a frame: FNV-1a over its 64000 pixels and then its 768 palette bytes.
uint64_t FrameHash(std::span<const uint8_t> pixels, std::span<const uint8_t> palette);

// "00af63dc4c8601ec": 16 lower-case hexadecimal digits.
std::string HashText(uint64_t hash);

// The hash a replay names its data file by: FNV-1a over all of the file's bytes.
uint64_t DataFileHash(std::span<const uint8_t> bytes);
// The first line of a replay made with the data file of this hash, without its line end:
// "replay 1 data 9f3c0a1b2c3d4e5f".
std::string ReplayHeaderLine(uint64_t dataFileHash);
// The hash of the SPINDRP.DAT in the folder, found as the game finds it (the exact name, else a
// name that differs only in case); empty when there is none or it cannot be read.
std::optional<uint64_t> DataFileHashIn(const std::filesystem::path& folder);

// Why the script must not be played in the run folder, empty when it may: a script that names
// the hash of its data file plays only with that very file, since other art gives other frames
// and timings and the keys would land on other screens.
// `shownAs` names the data file in the reason (default: its path in the run folder).
std::string DataFileMismatch(const Script& script, const std::filesystem::path& runFolder,
                             const std::filesystem::path& shownAs = {});

struct CapturedFrame {
  uint64_t retrace = 0;
  uint64_t hash = 0;
  std::vector<uint8_t> pixels;  // kept only when asked for
  std::vector<uint8_t> palette;
};

struct RunSettings {
  ProgramEntry entry = nullptr;
  // The program's current directory: its data file and record file are here.
  std::filesystem::path runFolder = ".";
  // How a refusal names the run folder's data file, when it is a copy of another (default: its
  // path in the run folder).
  std::filesystem::path dataFileShownAs;
  // Where PNG files with relative names go.
  std::filesystem::path outputFolder = ".";
  bool echoConsole = false;
  // Also write the error lines (a failed save) to standard error.
  bool echoErrors = false;
  // The files the program sees: the real disk when null (see ProgramOptions::fileSystem).
  HostFileSystem* fileSystem = nullptr;
  // Keep the pixels and palette of the hashed frames (for PNGs of changed golden frames).
  bool keepHashedFrames = false;
  // Called as each hashed frame is shown.
  std::function<void(const CapturedFrame&)> onHash;
};

struct RunResult {
  // Why the script was not played (DataFileMismatch); empty when it was. Nothing else is set.
  std::string refusal;
  int exitCode = 0;
  std::string console;                // UTF-8, as the terminal shows it
  std::string errors;                 // the lines for standard error, each ended by "\n"
  std::vector<CapturedFrame> hashed;  // in the order shown
  // Retraces asked for (hash or png) at which no frame was shown: the display was closed.
  std::vector<uint64_t> missedRetraces;
  std::vector<std::filesystem::path> pngsWritten;
  std::vector<std::string> pngErrors;
  uint64_t framesPresented = 0;
};

// Puts the files a format 2 script starts with into the run folder; an empty text, or why the
// replay cannot start there: a file of that name is there already and differs (it is never
// replaced, a player's table least of all).
std::string PrepareRunFolder(const Script& script, const std::filesystem::path& runFolder);

RunResult RunScript(const Script& script, const RunSettings& settings);
