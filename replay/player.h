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
#include <string_view>
#include <vector>

#include "platform/host/host.h"
#include "platform/services/program.h"
#include "replay/replay_format.h"

// The hash of a frame: FNV-1a over its 64000 pixels and then its 768 palette bytes.
uint64_t FrameHash(std::span<const uint8_t> pixels, std::span<const uint8_t> palette);

// The regular file of the name in the folder, found as the game finds its files: the exact name,
// else a name that differs from it only in the case of its letters; empty when there is none.
std::filesystem::path FileOfNameIn(const std::filesystem::path& folder, std::string_view name);
// The hash of the SPINDRP.DAT in the folder, found by FileOfNameIn; empty when there is none or
// it cannot be read.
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

// A step of a run that waits on what the screen shows, for runs whose keys must land on a given
// screen whatever the art's timing (the program tests). When `when` first holds of a frame shown,
// the step has come: `onReached` is called with that frame, and its `script`, lines of the
// script format (key, hash, png and stop only), is played with its retrace counts counted from
// that frame ("key 1 G" types G at the next retrace). The steps come one after the other, each
// waiting from the frame after the one before came; the script's own lines play as ever.
struct ScreenStep {
  std::string name;
  // The frame shown, and how many frames this step has seen so far, this one included.
  std::function<bool(const DisplayFrame& frame, int framesWaited)> when;
  std::string script;
  // While the step waits, Enter every that many frames (0: never): through the title and tables.
  int enterEveryFrames = 0;
  std::function<void(const DisplayFrame& frame)> onReached;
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
  // Told the time of day and every event the program is given, as a recording of real play is
  // (see ProgramOptions::recorder); none when null.
  MachineRecorder* recorder = nullptr;
  // Keep the pixels and palette of the hashed frames (for PNGs of changed golden frames).
  bool keepHashedFrames = false;
  // Called as each hashed frame is shown.
  std::function<void(const CapturedFrame&)> onHash;
  // Called with every frame shown, before the steps look at it.
  std::function<void(const DisplayFrame&)> onFrame;
  // Steps that wait on the screen. While one waits, the run does not end for want of keys; a
  // step that never comes leaves the run to end after 20 minutes of the game's time.
  std::vector<ScreenStep> steps;
};

// A sample the program handed to the host: the retrace at whose start it began, its rate, its
// length and the FNV-1a hash of its bytes.
struct StartedSample {
  uint64_t retrace = 0;
  uint32_t rateHz = 0;
  std::size_t bytes = 0;
  uint64_t hash = 0;
};

struct RunResult {
  // Why the script was not played (DataFileMismatch, or a step's bad line); empty when it was.
  // Nothing else is set then.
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
  std::vector<std::string> stepsReached;  // the names of the steps that came, in order
  std::vector<StartedSample> samples;     // in the order started
  bool displayOpenAtEnd = false;          // the graphics mode was still on when the program ended
  int displayOpenings = 0;
};

// Puts the files a format 2 script starts with into the run folder; an empty text, or why the
// replay cannot start there: a file of that name is there already and differs (it is never
// replaced, a player's table least of all).
std::string PrepareRunFolder(const Script& script, const std::filesystem::path& runFolder);

// A replay is over this much of the game's time after its last line at the latest: the window
// closes then. Enough for a game left without keys to run to its end and the name entry (the
// spiders drop faster every 20 seconds, to level 20 at 6 minutes 20); a game that waits for a
// key once the script has none to give ends at once.
inline constexpr int64_t kReplayEndsAfterLastLineNs = int64_t(10) * 60 * 1'000'000'000;

// The game's time of the script's last line: its last key, break, stop, frame or pause.
int64_t LastLineNs(const Script& script);
// A moment of the game's time on the host's clock, which runs on through the script's pauses
// before it (a window without focus for their lengths): how long a player took to get there.
int64_t HostTimeNs(const Script& script, int64_t gameNs);

RunResult RunScript(const Script& script, const RunSettings& settings);
