/*
 * Plays a parsed replay script in a VirtualHost and gathers what came of it. RunScript first lets
 * DataFileMismatch and then PrepareRunFolder refuse the run; after that it schedules the keys,
 * breaks, close and pauses, sets the onPresent callback and calls RunProgram. The callback hashes
 * or saves the frames asked for and marks them as seen, and whatever is still unmarked afterwards
 * becomes missedRetraces. Data files and frames are both hashed through Fnv1a64.
 */
#include "tools/headless/runner.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/core/timeline.h"
#include "platform/host/png_image.h"
#include "platform/host/virtual/virtual_host.h"
#include "resources/resource_file_layout.h"

// The XOR comes before the multiplication, which is what makes this FNV-1a and not FNV-1; the
// product wraps modulo 2^64. Passing an earlier result as `hash` goes on as if both inputs were
// one run of bytes, and empty input returns `hash` unchanged.
uint64_t Fnv1a64(std::span<const uint8_t> bytes, uint64_t hash) {
  for (uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

uint64_t FrameHash(std::span<const uint8_t> pixels, std::span<const uint8_t> palette) {
  return Fnv1a64(palette, Fnv1a64(pixels));
}

std::string HashText(uint64_t hash) {
  // 16 digits and the terminating zero. The zero padding matters, since ParseHash in script.cpp
  // takes exactly 16 digits.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

uint64_t DataFileHash(std::span<const uint8_t> bytes) { return Fnv1a64(bytes); }

std::string ReplayHeaderLine(uint64_t dataFileHash) {
  return "replay " + std::to_string(kReplayFormatVersion) + " data " + HashText(dataFileHash);
}

std::optional<uint64_t> DataFileHashIn(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = folder / ResourceFile::kName;
  if (!fs::is_regular_file(path, error)) {
    // From here an empty path means that no match has been found.
    path.clear();
    auto lower = [](std::string text) {
      // std::tolower is undefined for negative values, which a plain char can hold for bytes above
      // 127.
      for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
      return text;
    };
    const std::string wanted = lower(ResourceFile::kName);
    // With the error code, a folder that cannot be opened gives an empty walk and so no hash,
    // instead of an exception. If several names differ only in case, the first one listed wins,
    // and that order is up to the file system.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (lower(entry.path().filename().string()) == wanted && entry.is_regular_file(error)) {
        path = entry.path();
        break;
      }
    }
    if (path.empty()) return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return DataFileHash(bytes);
}

std::string DataFileMismatch(const Script& script, const std::filesystem::path& runFolder,
                             const std::filesystem::path& shownAs) {
  // A script without a hash is accepted before the disk is touched, so here the data file need not
  // even exist.
  if (!script.dataFileHash) return {};
  // shownAs changes only the wording; the hash always comes from the file in runFolder.
  const std::string name = (shownAs.empty() ? runFolder / ResourceFile::kName : shownAs).string();
  const std::string wanted = "line 1: the replay was made with the data file of hash " +
                             HashText(*script.dataFileHash) + ", but ";
  const std::optional<uint64_t> found = DataFileHashIn(runFolder);
  if (!found) {
    return wanted + name + " is missing or unreadable";
  }
  if (*found == *script.dataFileHash) return {};
  return wanted + name + " has hash " + HashText(*found) +
         ": other art plays differently, so the replay is not played";
}

// A ScriptFile with bytes must end up in the folder with just those bytes; one without bytes must
// be absent from it. A file that already has the right bytes is left alone, so a folder prepared
// once passes again as long as its files are unchanged.
std::string PrepareRunFolder(const Script& script, const std::filesystem::path& runFolder) {
  namespace fs = std::filesystem;
  for (const ScriptFile& file : script.files) {
    const fs::path path = runFolder / file.name;
    std::error_code error;
    // symlink_status does not follow links, so a link to nowhere counts as present and nothing is
    // written through it.
    const bool present = fs::exists(fs::symlink_status(path, error));
    std::optional<std::vector<uint8_t>> held;
    if (present) {
      std::ifstream in(path, std::ios::binary);
      held.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // A file that could not be opened leaves `held` empty, so it cannot equal wanted bytes.
      if (!in.good() && !in.eof()) held.reset();
    }
    if (present && held == file.bytes) continue;
    if (present) {
      return path.string() + " is not the file the replay started with (" +
             (file.bytes ? "other bytes" : "it started without one") +
             "): run the replay without a run folder, or in one without " + file.name;
    }
    if (!file.bytes) continue;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes->data()),
              std::streamsize(file.bytes->size()));
    // Closing flushes the buffer, so a full disk may show only now; the test of the stream has to
    // come after it.
    out.close();
    if (!out) return "cannot write " + path.string();
  }
  return {};
}

RunResult RunScript(const Script& script, const RunSettings& settings) {
  // The data file is checked first, so a script refused for its art leaves no files in the run
  // folder.
  std::string refusal = DataFileMismatch(script, settings.runFolder, settings.dataFileShownAs);
  if (refusal.empty()) refusal = PrepareRunFolder(script, settings.runFolder);
  if (!refusal.empty()) {
    // exitCode keeps its default of 0 here, so a caller must look at `refusal` before trusting the
    // exit code.
    RunResult refused;
    refused.refusal = std::move(refusal);
    return refused;
  }
  VirtualHost::Options options;
  options.canOpenDisplay = script.canOpenDisplay;
  options.hasAudio = script.hasAudio;
  options.timeOfDay = SeedTimeOfDay(script.seed);
  options.echoConsole = settings.echoConsole;
  options.echoErrors = settings.echoErrors;
  VirtualHost host(options);

  // The script counts the game's own retraces; the host's clock runs on through every pause, so
  // an event after a pause comes that much later on it. Events at a pause's own retrace come
  // before it, and are scheduled first so that they stay first.
  std::vector<ScriptPause> pauses = script.pauses;
  std::stable_sort(pauses.begin(), pauses.end(), [](const ScriptPause& a, const ScriptPause& b) {
    return a.retrace < b.retrace;
  });
  // Adds the length of each pause that begins before the event. With a pause at 600 for 700
  // retraces, a key at 600 stays at 600, and one at 610 arrives at about 1310 on the host's clock.
  // Breaking out of the loop early relies on `pauses` being sorted.
  auto hostTimeOf = [&](int64_t gameNs) {
    int64_t hostNs = gameNs;
    for (const ScriptPause& pause : pauses) {
      if (RetraceStartNs(pause.retrace) >= gameNs) break;
      hostNs += RetraceStartNs(pause.lengthRetraces);
    }
    return hostNs;
  };
  for (const ScriptKey& key : script.keys) {
    host.ScheduleKey(hostTimeOf(MachineTimeNs({key.retrace, key.offsetNs})), key.character,
                     key.scanCode);
  }
  for (const ScriptTime& time : script.breaks) host.ScheduleBreak(hostTimeOf(MachineTimeNs(time)));
  if (script.stopRetrace) {
    host.ScheduleClose(hostTimeOf(MachineTimeNs({*script.stopRetrace, script.stopOffsetNs})));
  }
  int64_t pausedNs = 0;
  for (const ScriptPause& pause : pauses) {
    // Earlier pauses push later ones back. Pauses at 600 for 700 and at 800 for 100 retraces run
    // from 600 to 1300 and from 1500 to 1600 on the host's clock.
    const int64_t startNs = RetraceStartNs(pause.retrace) + pausedNs;
    pausedNs += RetraceStartNs(pause.lengthRetraces);
    host.SchedulePause(startNs);
    host.ScheduleResume(RetraceStartNs(pause.retrace) + pausedNs);
  }

  // What is wanted at each retrace, sorted, so that a frame needs one look-up.
  std::vector<uint64_t> hashAt = script.hashes;
  std::sort(hashAt.begin(), hashAt.end());
  // A retrace named by several hash lines is hashed once, while several PNG files of one retrace
  // are all kept, in script order.
  hashAt.erase(std::unique(hashAt.begin(), hashAt.end()), hashAt.end());
  std::vector<ScriptPng> pngs = script.pngs;
  std::stable_sort(pngs.begin(), pngs.end(),
                   [](const ScriptPng& a, const ScriptPng& b) { return a.retrace < b.retrace; });
  // These flags share their indexes with hashAt and pngs, so neither list may be reordered or
  // changed from here on.
  std::vector<bool> hashSeen(hashAt.size(), false);
  std::vector<bool> pngSeen(pngs.size(), false);

  RunResult result;
  host.onPresent = [&](const DisplayFrame& frame) {
    const auto hash = std::lower_bound(hashAt.begin(), hashAt.end(), frame.retraceIndex);
    if (hash != hashAt.end() && *hash == frame.retraceIndex) {
      hashSeen[std::size_t(hash - hashAt.begin())] = true;
      CapturedFrame captured{frame.retraceIndex, FrameHash(frame.pixels, frame.palette), {}, {}};
      if (settings.keepHashedFrames) {
        // The frame holds its pixels and palette as views, so keeping them beyond this call takes
        // a copy.
        captured.pixels.assign(frame.pixels.begin(), frame.pixels.end());
        captured.palette.assign(frame.palette.begin(), frame.palette.end());
      }
      // The callback has to run before the move below empties `captured`.
      if (settings.onHash) settings.onHash(captured);
      result.hashed.push_back(std::move(captured));
    }
    auto png = std::lower_bound(
        pngs.begin(), pngs.end(), frame.retraceIndex,
        [](const ScriptPng& shot, uint64_t retrace) { return shot.retrace < retrace; });
    for (; png != pngs.end() && png->retrace == frame.retraceIndex; ++png) {
      // Marked before the write, so that a failed write is reported in pngErrors and not as a
      // missed retrace too. The run goes on after such a failure.
      pngSeen[std::size_t(png - pngs.begin())] = true;
      const std::filesystem::path path = settings.outputFolder / png->fileName;
      std::string error;
      if (WritePng(path, PalettedImage{320, 200, frame.pixels, frame.palette}, script.pngScale,
                   &error)) {
        result.pngsWritten.push_back(path);
      } else {
        result.pngErrors.push_back(path.string() + ": " + error);
      }
    }
  };

  ProgramOptions programOptions;
  programOptions.runFolder = settings.runFolder;
  programOptions.fileSystem = settings.fileSystem;
  // The schedule and onPresent must be complete by now, and the locals that the callback captures
  // by reference must outlive this call.
  result.exitCode = RunProgram(host, settings.entry, programOptions);
  result.console = host.ConsoleText();
  result.errors = host.ErrorText();
  result.framesPresented = host.FramesPresented();
  for (std::size_t i = 0; i < hashAt.size(); ++i) {
    if (!hashSeen[i]) result.missedRetraces.push_back(hashAt[i]);
  }
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    if (!pngSeen[i]) result.missedRetraces.push_back(pngs[i].retrace);
  }
  // A retrace missed both as a hash and as a PNG is listed once.
  std::sort(result.missedRetraces.begin(), result.missedRetraces.end());
  result.missedRetraces.erase(
      std::unique(result.missedRetraces.begin(), result.missedRetraces.end()),
      result.missedRetraces.end());
  return result;
}
