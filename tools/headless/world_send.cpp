/*
 * Wraps the playing of a script in two calls, one before and one after it. StartWorldRun fetches
 * the ticket, checks the data file, fills the run folder and opens the recorder; the caller then
 * plays the script with the seed set there. SendWorldRun takes the recorder's text, puts it in the
 * outbox and waits for the outcome. HeadlessWorldRun carries the ticket, its time and the recorder
 * from the first call to the second.
 */
#include "tools/headless/world_send.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/host/utf8_path.h"
#include "replay/player.h"
#include "replay/world/world_client.h"
#include "replay/world/world_sender.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTicketWaitMs = 5'000;
constexpr const char* kRecordFileName = "SPINDR.REC";

}  // namespace

fs::path DefaultOutbox() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  fs::path folder;
  // A relative or empty XDG_DATA_HOME counts as unset, and HOME is tried next.
  if (dataHome && fs::path(dataHome).is_absolute()) {
    folder = dataHome;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = fs::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return folder / "spindropper" / "world-outbox";
}

std::optional<HeadlessWorldRun> StartWorldRun(const std::string& url, WorldSeed seed,
                                              Script& script, const fs::path& runFolder,
                                              std::string& error) {
  const WorldClient client(url);
  WorldAnswer<WorldTicket> ticket = client.RequestTicket(seed, kTicketWaitMs);
  if (!ticket.value) {
    error = "no ticket from the world table at " + client.Base() + ": " + ticket.error;
    return std::nullopt;
  }
  // Compared before PrepareRunFolder, so a mismatch returns before the script's files are put in
  // the folder.
  const std::optional<uint64_t> dataHash = DataFileHashIn(runFolder);
  if (!dataHash || *dataHash != ticket.value->dataFileHash) {
    error = "the world table at " + client.Base() + " plays with the data file of hash " +
            HashText(ticket.value->dataFileHash) + ", the run folder's is " +
            (dataHash ? HashText(*dataHash) : std::string("missing"));
    return std::nullopt;
  }
  // The files the script starts with are in the run folder before the recorder looks.
  if (std::string refusal = PrepareRunFolder(script, runFolder); !refusal.empty()) {
    error = refusal;
    return std::nullopt;
  }
  // Changes the caller's script in place, and must come before the move below empties
  // ticket.value.
  script.seed = ticket.value->seed;

  HeadlessWorldRun run;
  run.ticket = std::move(*ticket.value);
  // Read after the answer has arrived, so it is no earlier than the server's own time for the
  // ticket, and a wait counted from it errs on the long side.
  run.ticketAt = std::chrono::steady_clock::now();
  ReplayRecorder::Start start;
  start.dataFileHash = *dataHash;
  start.ticket = run.ticket.ticket;
  start.hasAudio = script.hasAudio;
  start.canOpenDisplay = script.canOpenDisplay;
  start.files.push_back(ScriptFileIn(runFolder, kRecordFileName));
  start.madeBy = "spindropper-headless";
  // SendWorldRun reads the whole recording back through Text().
  start.keepText = true;
  run.recorder = ReplayRecorder::Open({}, start, &error);
  if (!run.recorder) return std::nullopt;
  return run;
}

void SendWorldRun(const std::string& url, const fs::path& outbox, const HeadlessWorldRun& run,
                  int64_t runNs) {
  WorldSender::Options options;
  options.url = url;
  options.outbox = outbox;
  options.say = [](const std::string& line) {
    std::fprintf(stderr, "spindropper-headless: %s\n", line.c_str());
  };
  WorldSender sender(options);
  sender.Start();
  const std::string runKey = RunKeyOfTicket(run.ticket.ticket);
  // A run of 90 s of game time is due 91 s after ticketAt, the extra second being a margin; if
  // playing it took 2 s, about 89 s of waiting remain.
  const auto due = runNs == 0
                       ? WorldSender::Clock::now()
                       : run.ticketAt + std::chrono::nanoseconds(runNs) + std::chrono::seconds(1);
  if (std::optional<std::string> problem = sender.Keep(runKey, run.recorder->Text(), due)) {
    std::printf("world waiting %s\n", problem->c_str());
    return;
  }
  // Zero or negative once the due time has passed; Finish below gets it raised to 0 plus two
  // minutes, so 89 s of waiting allows 209 s in all.
  const auto wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(due - WorldSender::Clock::now());
  if (wait.count() > 0) {
    std::fprintf(stderr,
                 "spindropper-headless: the run lasted %.1f s of the game's time: it goes "
                 "to the world table %.1f s from now\n",
                 double(runNs) / 1e9, double(wait.count()) / 1e3);
  }
  // Every replay of the outbox gets its answer, or its first failure, before the runner ends.
  sender.Finish(std::max(wait, std::chrono::milliseconds(0)) + std::chrono::minutes(2));
  const WorldSender::Outcome outcome = sender.OutcomeOf(runKey);
  switch (outcome.state) {
    case WorldSender::Outcome::State::kStored:
      std::printf("world stored %s\n", outcome.detail.c_str());
      break;
    case WorldSender::Outcome::State::kRefused:
      std::printf("world refused %s\n", outcome.detail.c_str());
      break;
    // Both states print the same line, with the outbox's path in place of a detail.
    case WorldSender::Outcome::State::kWaiting:
    case WorldSender::Outcome::State::kFailed:
      std::printf("world waiting %s\n", Utf8Path(outbox).c_str());
      break;
  }
  std::fflush(stdout);
}
