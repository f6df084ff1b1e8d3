/*
 * Turns stop texts into checked values, then plants them in the file layer as one hook that runs
 * before its steps. Both parsers share the splitting and number checks below. A plain stop ends
 * the process inside the hook itself, a delayed one from a thread the hook starts.
 */
#include "tools/headless/stop_points.h"

#include <charconv>
#include <chrono>
#include <thread>
#include <vector>

#include "tools/headless/self_stop.h"

namespace {

// Gives at least one field, as an empty text yields one empty view, so callers may read fields[0]
// unchecked. "rename:" yields two, and ParseNumber refuses the empty second.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t colon = text.find(':');
    fields.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) return fields;
    text.remove_prefix(colon + 1);
  }
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& number, Number least) {
  // from_chars stops at the first character it cannot use, so the end check is what refuses "2x";
  // a number too large for the type comes back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number >= least;
}

}  // namespace

std::optional<StopPoint> ParseStopPoint(std::string_view text, std::string& error) {
  const std::vector<std::string_view> fields = Fields(text);
  StopPoint point;
  point.signalNumber = kKillSignal;
  const std::optional<FileStep> step = fields.size() <= 3 ? FileStepNamed(fields[0]) : std::nullopt;
  if (!step) {
    error =
        "a stop point is STEP[:N[:SIGNAL]], with STEP create, write, fsync, close, rename or "
        "fsync-folder";
    return std::nullopt;
  }
  point.step = *step;
  if (fields.size() >= 2 && !ParseNumber(fields[1], point.occurrence, 1)) {
    error = "the step's count must be 1 or more";
    return std::nullopt;
  }
  if (fields.size() == 3) {
    const std::optional<int> number = StopSignalNamed(fields[2]);
    if (!number) {
      error = std::string("the signal is one of ") + kStopSignalNames;
      return std::nullopt;
    }
    point.signalNumber = *number;
  }
  return point;
}

std::optional<DelayedStop> ParseDelayedStop(std::string_view text, std::string& error) {
  const std::vector<std::string_view> fields = Fields(text);
  DelayedStop stop;
  if (fields.size() > 2 || !ParseNumber<int64_t>(fields[0], stop.delayUs, 0) ||
      (fields.size() == 2 && !ParseNumber(fields[1], stop.occurrence, 1))) {
    error = "a delayed stop is MICROSECONDS[:N]";
    return std::nullopt;
  }
  return stop;
}

void ArmStops(FaultInjectingFiles& files, std::optional<StopPoint> point,
              std::optional<DelayedStop> delayed) {
  // The hook takes copies of both counts and, being mutable, advances those from call to call
  // after this function has returned.
  int stepsSeen = 0;
  int savesSeen = 0;
  files.beforeStep = [=](const FileStepCall& call) mutable {
    if (!call.onNewFile) return 0;
    if (delayed && call.step == FileStep::kCreate && ++savesSeen == delayed->occurrence) {
      // The save goes on meanwhile: the kill lands wherever it has got to by then.
      std::thread([delayUs = delayed->delayUs] {
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        StopThisProcess(kKillSignal);
      }).detach();
    }
    // The count moves only on the wanted step: with "rename:2" the first rename makes it 1, the
    // second makes it 2 and stops the process.
    if (point && call.step == point->step && ++stepsSeen == point->occurrence) {
      StopThisProcess(point->signalNumber);
    }
    return 0;
  };
}
