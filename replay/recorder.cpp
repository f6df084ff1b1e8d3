/*
 * Turns a game in progress into replay text for ParseScript to read back. Open writes the replay
 * line and the starting conditions, then the machine's calls and KeepFrame add their lines through
 * Line, and Finish writes the last one and closes the file. Line feeds the file, the text in
 * memory or both, and keeps the first write error, after which the file gets nothing more.
 */
#include "replay/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/host/utf8_path.h"
#include "replay/player.h"

std::unique_ptr<ReplayRecorder> ReplayRecorder::Open(const std::filesystem::path& path,
                                                     const Start& start, std::string* error) {
  // In binary, so that a line ends in a line feed alone on every system.
  std::ofstream file;
  if (!path.empty()) {
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file) {
      if (error) *error = "cannot write " + Utf8Path(path) + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  std::unique_ptr<ReplayRecorder> recorder(
      new ReplayRecorder(path, std::move(file), start.keepText));
  // Has to be the first line: ParseScript takes a replay line nowhere else, and the file lines
  // below need its format.
  recorder->Line(ReplayHeaderLine(start.dataFileHash, start.ticket));
  const std::string name = path.empty() ? std::string("FILE") : Utf8Path(path.filename());
  recorder->Line("# A game of Spindropper" +
                 (start.madeBy.empty() ? std::string() : " recorded by " + start.madeBy) +
                 "; play it again with: spindropper-headless " + name);
  if (!start.hasAudio) recorder->Line("audio off");
  if (!start.canOpenDisplay) recorder->Line("display off");
  for (const ScriptFile& startFile : start.files) {
    recorder->Line("file " + startFile.name + " " +
                   (startFile.bytes ? HexText(*startFile.bytes) : std::string("none")));
  }
  // Line reports nothing itself, so a failure in one of the lines above comes to light here.
  if (!recorder->Ok()) {
    if (error) *error = recorder->Error();
    return nullptr;
  }
  return recorder;
}

ReplayRecorder::ReplayRecorder(std::filesystem::path path, std::ofstream file, bool keepText)
    : path_(std::move(path)), file_(std::move(file)), keepText_(keepText) {}

ReplayRecorder::~ReplayRecorder() = default;

// The text in memory goes on growing after the file has failed. Flushing after each line brings a
// write error out at once, not at some later line.
void ReplayRecorder::Line(const std::string& text) {
  if (keepText_) text_ += text + "\n";
  if (!file_.is_open() || !error_.empty()) return;
  file_ << text << '\n';
  file_.flush();
  if (!file_) error_ = "cannot write " + Utf8Path(path_) + ": " + std::strerror(errno);
}

void ReplayRecorder::TimeOfDayGiven(const TimeOfDay& time) {
  // The game seeds once, at start-up; a script has one seed.
  if (seedWritten_) return;
  seedWritten_ = true;
  // The inverse of SeedTimeOfDay: 12:05:51.26 is 43551 seconds and 26 hundredths, which gives
  // 4355126.
  const uint32_t hundredths =
      ((uint32_t(time.hours) * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
  Line("seed " + std::to_string(hundredths));
}

void ReplayRecorder::EventGiven(int64_t machineNs, const HostEvent& event) {
  const std::string at = ScriptTimeText(machineNs);
  switch (event.kind) {
    case HostEvent::Kind::Keystroke:
      Line("key " + at + " " + KeyTokenText(event.character, event.scanCode));
      break;
    case HostEvent::Kind::Break: Line("break " + at); break;
    case HostEvent::Kind::Close: Line("stop " + at); break;
    case HostEvent::Kind::Pause:
    case HostEvent::Kind::Resume: break;  // the machine's own: the game never sees them
  }
}

void ReplayRecorder::KeepFrame(uint64_t retrace, const std::string& comment) {
  // The comment must be a single line, since a line feed in it would begin a new script line.
  Line("hash " + std::to_string(retrace) + (comment.empty() ? "" : "  # " + comment));
}

void ReplayRecorder::Finish(int exitCode) {
  Line("# the game ended with exit code " + std::to_string(exitCode));
  if (!file_.is_open()) return;
  file_.close();
  // Closing can fail too; an earlier error is kept, as it names the first cause.
  if (!file_ && error_.empty()) {
    error_ = "cannot write " + Utf8Path(path_) + ": " + std::strerror(errno);
  }
}

ScriptFile ScriptFileIn(const std::filesystem::path& folder, const std::string& name,
                        bool* tooLarge) {
  namespace fs = std::filesystem;
  ScriptFile file{name, std::nullopt};
  if (tooLarge) *tooLarge = false;
  const fs::path path = FileOfNameIn(folder, name);
  if (path.empty()) return file;
  // No more than a byte past what is kept: a table of 4 GiB, which the game reads the first 140
  // bytes of, was read whole into memory.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(kScriptFileMaxBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
  // The extra byte arrives just when the file is longer than the limit; a file of exactly
  // kScriptFileMaxBytes is kept whole and tooLarge stays false.
  if (bytes.size() > kScriptFileMaxBytes) {
    if (tooLarge) *tooLarge = true;
    bytes.resize(kScriptFileMaxBytes);
  }
  file.bytes = std::move(bytes);
  return file;
}
