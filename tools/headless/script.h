#pragma once
// Replay scripts of the headless runner: a seed, keys at retrace counts, and the frames to keep
// (as PNG files or as hashes), read from a small text format (docs/headless.md):
//
//   replay 1 data 9f3c0a1b2c3d4e5f  # first line: format 1, made with the data file of this hash
//   seed 4217                 # hundredths of a second after midnight: the random seed
//   key 120 Enter             # Enter at the start of retrace 120
//   key +70 "ANA" Enter       # 70 retraces later: A, N, A and Enter, one key per retrace
//   hash 400                  # prints "frame 400 HASH"
//   png 400 title.png         # writes the frame shown at retrace 400
//   pause 600 700             # the window loses focus before retrace 600, for 700 retraces
//   stop 9000                 # closes the window at retrace 9000
//
// Every problem is reported with its line number; nothing of a bad script is run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

// The replay format this runner reads. A later format may add commands and forms (key times
// between retraces, say); a script of a later format than this is refused, never misread.
constexpr int kReplayFormatVersion = 1;

struct ScriptKey {
  uint64_t retrace = 0;
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scanCode = 0;
  constexpr bool operator==(const ScriptKey&) const = default;
};

struct ScriptPng {
  uint64_t retrace = 0;
  std::string fileName;  // relative names are taken from the output folder
};

// The window without focus (with the pause setting on): the game's time stands still just
// before `retrace` while the host's clock runs on for `lengthRetraces` retraces.
struct ScriptPause {
  uint64_t retrace = 0;
  uint64_t lengthRetraces = 0;
  constexpr bool operator==(const ScriptPause&) const = default;
};

struct Script {
  // Hundredths of a second after midnight of the virtual time of day, from which the game seeds
  // its random numbers: 0 to 8639999.
  uint32_t seed = 0;
  std::vector<ScriptKey> keys;  // in the order of the script
  std::vector<uint64_t> hashes;
  std::vector<ScriptPng> pngs;
  std::vector<ScriptPause> pauses;  // in the order of the script
  std::optional<uint64_t> stopRetrace;
  bool hasAudio = true;
  bool canOpenDisplay = true;
  int pngScale = 1;
  // From the first line, "replay VERSION data HASH": the format version (0 when the script has
  // no such line, and it is read as format 1) and the hash of the data file it was made with
  // (DataFileHash in runner.h; ReplayHeaderLine there writes the line). Without a hash the script
  // plays with any data file.
  int formatVersion = 0;
  std::optional<uint64_t> dataFileHash;
};

// The time of day that stands for the seed.
TimeOfDay SeedTimeOfDay(uint32_t seed);

// The character and scan code of a key token: a name (Enter, Esc, Space, Left, F1, ...), one
// character ("S", "n", "7"), or a code/scan pair of decimal numbers ("0/72", "13/28"). Names are
// matched without regard to case; a single character is taken as it is. Empty when unknown.
std::optional<ScriptKey> KeyFromToken(std::string_view token);

// The keys of an ordinary character as typed on a US keyboard: its code and its key's scan code
// (0 when the character has no key of its own).
ScriptKey KeyOfCharacter(uint8_t character);

struct ScriptParse {
  Script script;
  std::string error;  // "line 3: unknown key 'Entr'"; empty when the script is good
  bool Ok() const { return error.empty(); }
};

ScriptParse ParseScript(std::string_view text);
