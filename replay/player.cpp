/*
 * Plays a replay script against a virtual host and gathers what came of it. RunScript first looks
 * for a reason to refuse: the data file's hash, the run folder's files, then the text of the
 * steps. After that it schedules the script's events, hangs a callback on the frames shown and
 * runs the program to its end. The callback brings on the steps, hashes frames and writes PNG
 * files, sharing the maps of wanted retraces and the result with the code around it. What was
 * wanted but not shown is worked out last.
 */
#include "replay/player.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/core/timeline.h"
#include "platform/host/keyboard/bios_keys.h"
#include "platform/host/letter_case.h"
#include "platform/host/picture/png_image.h"
#include "platform/host/virtual/virtual_host.h"
#include "replay/schedule.h"
#include "resources/resource_file_layout.h"

// The pixels' hash is the starting value for the palette, which gives the same number as one
// FNV-1a pass over the pixels followed by the palette.
uint64_t FrameHash(std::span<const uint8_t> pixels, std::span<const uint8_t> palette) {
  return Fnv1a64(palette, Fnv1a64(pixels));
}

std::filesystem::path FileOfNameIn(const std::filesystem::path& folder, std::string_view name) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path exact = folder / name;
  if (fs::is_regular_file(exact, error)) return exact;
  // On a folder that cannot be opened the iterator is at its end at once, so the result is the
  // empty path. The path returned carries the spelling on disk, not the one asked for.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (SameIgnoringCase(entry.path().filename().string(), name) && entry.is_regular_file(error)) {
      return entry.path();
    }
  }
  return {};
}

std::optional<uint64_t> DataFileHashIn(const std::filesystem::path& folder) {
  const std::filesystem::path path = FileOfNameIn(folder, ResourceFile::kName);
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return DataFileHash(bytes);
}

std::string DataFileMismatch(const Script& script, const std::filesystem::path& runFolder,
                             const std::filesystem::path& shownAs) {
  if (!script.dataFileHash) return {};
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

std::string PrepareRunFolder(const Script& script, const std::filesystem::path& runFolder) {
  namespace fs = std::filesystem;
  for (const ScriptFile& file : script.files) {
    const fs::path path = runFolder / file.name;
    std::error_code error;
    // symlink_status does not follow a link, so a link that points nowhere counts as present and
    // is not written through.
    const bool present = fs::exists(fs::symlink_status(path, error));
    std::optional<std::vector<uint8_t>> held;
    if (present) {
      std::ifstream in(path, std::ios::binary);
      held.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    // Closing flushes the buffer, so a disk that fills up at the last bytes shows in the test
    // below.
    out.close();
    if (!out) return "cannot write " + path.string();
  }
  return {};
}

namespace {

// A step's script, read before the run: only timed lines, counted from the step's frame.
std::string ParseStep(const ScreenStep& step, Script& parsed) {
  const ScriptParse parse = ParseScript(step.script);
  const std::string name = "step '" + step.name + "': ";
  if (!parse.Ok()) return name + parse.error;
  const Script& s = parse.script;
  const Script plain;
  // Comparing with a default Script finds the lines that do not belong without looking at the text
  // again. A formatVersion other than 0 means a replay line; turning it away also keeps the step
  // in format 1, so its keys and stop have no nanosecond offset, which RunScript relies on when it
  // schedules them.
  if (s.seed != plain.seed || s.hasAudio != plain.hasAudio ||
      s.canOpenDisplay != plain.canOpenDisplay || s.pngScale != plain.pngScale ||
      !s.pauses.empty() || !s.breaks.empty() || !s.files.empty() || s.formatVersion != 0) {
    return name + "only key, hash, png and stop lines belong to a step";
  }
  // Retrace 0 would be the start of the very frame that brought the step, a moment already
  // reached. Hash and png lines may use 0, since they are looked up in the same callback after the
  // step has come.
  for (const ScriptKey& key : s.keys) {
    if (key.retrace == 0) return name + "a step's keys and stop come from retrace 1 after it on";
  }
  if (s.stopRetrace == uint64_t(0)) {
    return name + "a step's keys and stop come from retrace 1 after it on";
  }
  parsed = s;
  return {};
}

// A run with steps that stall (a screen that never comes) still ends: after this much of the
// game's time the window closes.
constexpr int64_t kStepsTimeLimitNs = int64_t(20) * 60 * 1'000'000'000;

}  // namespace

// Takes the greatest moment, not that of the last line written, since absolute counts may go back
// in the script. An empty script gives 0.
int64_t LastLineNs(const Script& script) {
  int64_t last = 0;
  for (const ScriptKey& key : script.keys) {
    last = std::max(last, MachineTimeNs({key.retrace, key.offsetNs}));
  }
  for (const ScriptTime& time : script.breaks) last = std::max(last, MachineTimeNs(time));
  if (script.stopRetrace) {
    last = std::max(last, MachineTimeNs({*script.stopRetrace, script.stopOffsetNs}));
  }
  for (uint64_t retrace : script.hashes) last = std::max(last, RetraceStartNs(retrace));
  for (const ScriptPng& png : script.pngs) last = std::max(last, RetraceStartNs(png.retrace));
  for (const ScriptPause& pause : script.pauses) {
    last = std::max(last, RetraceStartNs(pause.retrace));
  }
  return last;
}

// Adds the length of each pause that begins before the moment, all compared in game time, so one
// pause does not move the start of the next. With 'pause 100 50' and 'pause 300 20', a key at
// retrace 200 comes 50 retraces later on the host and one at 400 comes 70 later; one at exactly
// 100 is not moved.
int64_t HostTimeNs(const Script& script, int64_t gameNs) {
  int64_t hostNs = gameNs;
  for (const ScriptPause& pause : script.pauses) {
    if (RetraceStartNs(pause.retrace) < gameNs) hostNs += RetraceStartNs(pause.lengthRetraces);
  }
  return hostNs;
}

RunResult RunScript(const Script& script, const RunSettings& settings) {
  // The data file is checked first, so a script refused for it writes nothing into the run folder.
  std::string refusal = DataFileMismatch(script, settings.runFolder, settings.dataFileShownAs);
  if (refusal.empty()) refusal = PrepareRunFolder(script, settings.runFolder);
  if (!refusal.empty()) {
    RunResult refused;
    refused.refusal = std::move(refusal);
    return refused;
  }
  // Parsed before the host is made, so a bad line refuses the run instead of breaking it off at
  // the step.
  std::vector<Script> stepScripts(settings.steps.size());
  for (std::size_t i = 0; i < settings.steps.size(); ++i) {
    if (std::string error = ParseStep(settings.steps[i], stepScripts[i]); !error.empty()) {
      RunResult refused;
      refused.refusal = std::move(error);
      return refused;
    }
  }

  VirtualHost::Options options;
  options.canOpenDisplay = script.canOpenDisplay;
  options.hasAudio = script.hasAudio;
  options.timeOfDay = SeedTimeOfDay(script.seed);
  options.echoConsole = settings.echoConsole;
  options.echoErrors = settings.echoErrors;
  VirtualHost host(options);

  // The script's events, and the window closed when the replay is over. While a step waits for
  // its screen, the game may wait for a key that only a later step gives: the input is not over
  // then, and the run ends only after a long while. Without steps the replay is over a while
  // after its last line, even where the game never waits for a key (the title glides its prompt
  // for ever).
  auto hostTimeOf = [&](int64_t gameNs) { return HostTimeNs(script, gameNs); };
  for (const ScheduledEvent& scheduled : ScheduleOf(script, settings.steps.empty())) {
    const HostEvent& event = scheduled.event;
    switch (event.kind) {
      case HostEvent::Kind::Keystroke:
        host.ScheduleKey(scheduled.hostNs, event.character, event.scanCode);
        break;
      case HostEvent::Kind::Break: host.ScheduleBreak(scheduled.hostNs); break;
      case HostEvent::Kind::Close: host.ScheduleClose(scheduled.hostNs); break;
      case HostEvent::Kind::Pause: host.SchedulePause(scheduled.hostNs); break;
      case HostEvent::Kind::Resume: host.ScheduleResume(scheduled.hostNs); break;
    }
  }
  if (!settings.steps.empty()) host.ScheduleClose(kStepsTimeLimitNs);

  // What is wanted at each retrace: whether a frame was shown there, and the PNG files in the
  // order the script names them. Steps add to both as they come.
  struct WantedPng {
    std::string fileName;
    bool seen = false;
  };
  std::map<uint64_t, bool> hashes;
  std::multimap<uint64_t, WantedPng> pngs;
  auto want = [&](const Script& wanted, uint64_t from) {
    // emplace leaves an entry that is there already, so a retrace asked for twice is hashed once.
    // With from at 1200, a step's 'hash 5' becomes retrace 1205.
    for (uint64_t retrace : wanted.hashes) hashes.emplace(from + retrace, false);
    for (const ScriptPng& png : wanted.pngs) {
      pngs.emplace(from + png.retrace, WantedPng{png.fileName, false});
    }
  };
  want(script, 0);

  RunResult result;
  std::size_t nextStep = 0;
  int framesWaited = 0;
  // A step whose screen is shown: its lines are played from the frame on.
  auto followSteps = [&](const DisplayFrame& frame) {
    if (nextStep >= settings.steps.size()) return;
    const ScreenStep& step = settings.steps[nextStep];
    const uint64_t at = frame.retraceIndex;
    ++framesWaited;
    if (!step.when(frame, framesWaited)) {
      // With enterEveryFrames at 30, Enter is given after the 30th, 60th and 90th frame waited, at
      // the start of the following retrace.
      if (step.enterEveryFrames > 0 && framesWaited % step.enterEveryFrames == 0) {
        host.ScheduleKey(hostTimeOf(RetraceStartNs(at + 1)), kEnterKeystroke.character,
                         kEnterKeystroke.scanCode);
      }
      return;
    }
    const Script& lines = stepScripts[nextStep];
    // A step's counts are in game time from its frame, so the pauses of the main script still have
    // to be added by hostTimeOf.
    for (const ScriptKey& key : lines.keys) {
      host.ScheduleKey(hostTimeOf(RetraceStartNs(at + key.retrace)), key.character, key.scanCode);
    }
    if (lines.stopRetrace) host.ScheduleClose(hostTimeOf(RetraceStartNs(at + *lines.stopRetrace)));
    // Must come before onPresent looks up this frame, so that a step's 'hash 0' catches the frame
    // that brought it.
    want(lines, at);
    result.stepsReached.push_back(step.name);
    if (step.onReached) step.onReached(frame);
    ++nextStep;
    framesWaited = 0;
  };

  host.onPresent = [&](const DisplayFrame& frame) {
    if (settings.onFrame) settings.onFrame(frame);
    followSteps(frame);
    if (const auto hash = hashes.find(frame.retraceIndex); hash != hashes.end() && !hash->second) {
      hash->second = true;
      CapturedFrame captured{frame.retraceIndex, FrameHash(frame.pixels, frame.palette), {}, {}};
      if (settings.keepHashedFrames) {
        captured.pixels.assign(frame.pixels.begin(), frame.pixels.end());
        captured.palette.assign(frame.palette.begin(), frame.palette.end());
      }
      // Called before the move below, which leaves captured without its pixels.
      if (settings.onHash) settings.onHash(captured);
      result.hashed.push_back(std::move(captured));
    }
    const auto [first, last] = pngs.equal_range(frame.retraceIndex);
    for (auto png = first; png != last; ++png) {
      if (png->second.seen) continue;
      // Marked before the write, so a file that could not be written is listed in pngErrors and
      // not as a missed retrace too.
      png->second.seen = true;
      const std::filesystem::path path = settings.outputFolder / png->second.fileName;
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
  programOptions.recorder = settings.recorder;
  result.exitCode = RunProgram(host, settings.entry, programOptions);
  result.console = host.ConsoleText();
  result.errors = host.ErrorText();
  result.framesPresented = host.FramesPresented();
  result.displayOpenAtEnd = host.DisplayIsOpen();
  result.displayOpenings = host.DisplayOpenings();
  for (const VirtualHost::SampleStart& sample : host.Samples()) {
    result.samples.push_back(StartedSample{RetraceIndexAt(sample.atNs), sample.rateHz,
                                           sample.samples.size(), Fnv1a64(sample.samples)});
  }
  // Lines of a step that never came are not in these maps, so they are not reported as missed.
  for (const auto& [retrace, seen] : hashes) {
    if (!seen) result.missedRetraces.push_back(retrace);
  }
  for (const auto& [retrace, png] : pngs) {
    if (!png.seen) result.missedRetraces.push_back(retrace);
  }
  // A retrace may be wanted by a hash and by several PNG files. Missed 50 and 70 from hashes and
  // 50 from a PNG give 50, 70, 50, which sorting and unique turn into 50, 70.
  std::sort(result.missedRetraces.begin(), result.missedRetraces.end());
  result.missedRetraces.erase(
      std::unique(result.missedRetraces.begin(), result.missedRetraces.end()),
      result.missedRetraces.end());
  return result;
}
