#include "app/desktop/world_play.h"

#include <cstdio>

#include "app/world/world_run.h"
#include "game/high_scores.h"
#include "platform/services/file_places.h"
#include "replay/replay_format.h"

namespace {

// The longest the start waits for a ticket: offline, the game plays as always a second later.
constexpr int kTicketWaitMs = 1000;

void Say(const std::string& line) { std::fprintf(stderr, "Spindropper: %s\n", line.c_str()); }

}  // namespace

std::filesystem::path OutboxFolder(const ProgramOptions& options) {
  return FolderOfName(options, kRecordFileName) / "world-outbox";
}

WorldPlay::WorldPlay(const std::string& url, WorldSeed seed, const std::filesystem::path& outbox,
                     std::optional<uint64_t> dataFileHash)
    : sender_(WorldSender::Options{url, outbox, 20'000, std::chrono::seconds(30),
                                   std::chrono::seconds(300), Say}) {
  sender_.Start();
  WorldClient client(url);
  WorldAnswer<WorldTicket> ticket = client.RequestTicket(seed, kTicketWaitMs);
  if (!ticket.value) {
    Say("no ticket from the world table at " + client.Base() + " (" + ticket.error +
        "): this run plays as always and is not sent");
    return;
  }
  if (!dataFileHash || *dataFileHash != ticket.value->dataFileHash) {
    Say("the world table at " + client.Base() + " plays with another data file (" +
        HashText(ticket.value->dataFileHash) + ", this game's is " +
        (dataFileHash ? HashText(*dataFileHash) : std::string("missing")) +
        "): this run is not sent");
    return;
  }
  ticketAt_ = std::chrono::steady_clock::now();
  ticket_ = std::move(ticket.value);
  runKey_ = RunKeyOfTicket(ticket_->ticket);
}

WorldPlay::~WorldPlay() { sender_.Finish(std::chrono::milliseconds(0)); }

void WorldPlay::EntrySaved(const ReplayRecorder& recorder, int64_t machineNs) {
  if (!ticket_) return;
  int64_t endsByNs = 0;
  const std::string replay = RunReplayEndedByQuit(recorder.Text(), machineNs, &endsByNs);
  // The server takes no run that lasts longer than the time since its ticket: the machine's
  // time never runs ahead of the clock's, so the replay is over by then, with a second to spare.
  const auto due = ticketAt_ + std::chrono::nanoseconds(endsByNs) + std::chrono::seconds(1);
  if (std::optional<std::string> problem = sender_.Keep(runKey_, replay, due)) {
    Say("the run could not be kept for the world table: " + *problem);
    return;
  }
  entryKept_ = true;
}

void WorldPlay::Ended(const ReplayRecorder* recorder, const ProgramEnding& ending,
                      std::chrono::milliseconds grace) {
  const bool quit = !ending.returned && ending.exit.way == ProgramExit::Way::kExitProgram &&
                    ending.exit.exitCode == 1;
  if (ticket_ && entryKept_ && recorder && quit &&
      sender_.OutcomeOf(runKey_).state != WorldSender::Outcome::State::kStored) {
    // The player quit before the last entry went: the whole run ends as the server wants it,
    // holds every entry, and lasted no longer than it took. It goes at once in its place.
    sender_.Keep(runKey_, recorder->Text(), std::chrono::steady_clock::now());
  }
  if (const auto due = sender_.DueOf(runKey_); due) {
    const auto seconds =
        std::chrono::ceil<std::chrono::seconds>(*due - std::chrono::steady_clock::now()).count();
    if (seconds > 1 && std::chrono::seconds(seconds) < grace) {
      Say("the run goes to the world table in " + std::to_string(seconds) +
          " s (Ctrl+C leaves it in the outbox for the next start)");
    }
  }
  sender_.Finish(grace);
}
