#pragma once
// Replays, the scripts the headless runner and the golden runs play: a seed, keys at retrace
// counts, and the frames to keep (as PNG files or as hashes), read from a small text format
// (replay/FORMAT.md):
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
// Format 2 adds exact times for the moments a recording takes from real play, and what the run
// folder held at the start:
//
//   key 1700:4523110 Right    # 4523110 ns after the start of retrace 1700
//   break 2000:17             # Ctrl+Break
//   file SPINDR.REC none      # the game started without a record file (or: its bytes in hex)
//
// Every problem is reported with its line number; nothing of a bad script is run.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

// The replay format this runner reads. A later format may add commands and forms (key times
// between retraces, say); a script of a later format than this is refused, never misread.
constexpr int kReplayFormatVersion = 2;

struct ScriptKey {
  uint64_t retrace = 0;
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scanCode = 0;
  int64_t offsetNs = 0;  // after the retrace's start, less than a retrace (format 2)
  constexpr bool operator==(const ScriptKey&) const = default;
};

// A moment of the machine's time: a retrace and nanoseconds after its start.
struct ScriptTime {
  uint64_t retrace = 0;
  int64_t offsetNs = 0;
  constexpr bool operator==(const ScriptTime&) const = default;
};
int64_t MachineTimeNs(const ScriptTime& time);
ScriptTime ScriptTimeAt(int64_t machineNs);
// "1700" at a retrace's start, "1700:4523110" between two.
std::string ScriptTimeText(int64_t machineNs);

// A file the run folder holds when the game starts (format 2): its bytes, or none at all.
struct ScriptFile {
  std::string name;
  std::optional<std::vector<uint8_t>> bytes;  // empty: the folder holds no such file
  bool operator==(const ScriptFile&) const = default;
};
// The longest file a script can give, in bytes.
inline constexpr std::size_t kScriptFileMaxBytes = 65536;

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
  int64_t stopOffsetNs = 0;
  std::vector<ScriptTime> breaks;  // Ctrl+Break (format 2)
  std::vector<ScriptFile> files;   // what the run folder holds at the start (format 2)
  bool hasAudio = true;
  bool canOpenDisplay = true;
  int pngScale = 1;
  // From the first line, "replay VERSION data HASH ticket TICKET": the format version (0 when
  // the script has no such line, and it is read as format 1), the hash of the data file it was
  // made with (DataFileHash; ReplayHeaderLine writes the line), and the world table's ticket the
  // game was played under, if any. Without a hash the script plays with any data file.
  int formatVersion = 0;
  std::optional<uint64_t> dataFileHash;
  std::string ticket;  // empty: played under no ticket
};

// The longest ticket a replay's first line may carry, and the characters it may hold: letters,
// digits, '-', '_' and '.' (the signed ticket of a world table server, in base64url).
inline constexpr std::size_t kTicketMaxLength = 512;
bool IsTicketText(std::string_view text);

// FNV-1a, 64 bits.
uint64_t Fnv1a64(std::span<const uint8_t> bytes, uint64_t hash = 0xcbf29ce484222325ull);

// "00af63dc4c8601ec": 16 lower-case hexadecimal digits.
std::string HashText(uint64_t hash);

// The hash a replay names its data file by: FNV-1a over all of the file's bytes.
uint64_t DataFileHash(std::span<const uint8_t> bytes);
// The first line of a replay made with the data file of this hash, without its line end:
// "replay 2 data 9f3c0a1b2c3d4e5f", with " ticket TICKET" after it when a ticket is given (it
// must be IsTicketText).
std::string ReplayHeaderLine(uint64_t dataFileHash, std::string_view ticket = {});

// The time of day that stands for the seed.
TimeOfDay SeedTimeOfDay(uint32_t seed);

// The character and scan code of a key token: a name (Enter, Esc, Space, Left, F1, ...), one
// character ("S", "n", "7"), or a code/scan pair of decimal numbers ("0/72", "13/28"). Names are
// matched without regard to case; a single character is taken as it is. Empty when unknown.
std::optional<ScriptKey> KeyFromToken(std::string_view token);

// The keys of an ordinary character as typed on a US keyboard: its code and its key's scan code
// (0 when the character has no key of its own).
ScriptKey KeyOfCharacter(uint8_t character);

// The token that KeyFromToken reads as this very keystroke: a name, one character, or a code/scan
// pair.
std::string KeyTokenText(uint8_t character, uint8_t scanCode);

// "0a414e41...": the bytes in two lower-case hexadecimal digits each.
std::string HexText(std::span<const uint8_t> bytes);

struct ScriptParse {
  Script script;
  std::string error;  // "line 3: unknown key 'Entr'"; empty when the script is good
  bool Ok() const { return error.empty(); }
};

ScriptParse ParseScript(std::string_view text);
