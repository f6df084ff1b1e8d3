#pragma once
// spindropper-headless --world URL: a script played under a fresh ticket of the world table, as a
// player's run is. The ticket's seed replaces the script's; the run is recorded as the desktop
// program records it (the ticket on the first line, the run folder's files, every key at its
// moment) and goes through the outbox to the server, which plays it again and enters what the
// game reached. The whole run goes: the script's own end decides whether the server takes it
// (a quit, not a stop).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "replay/recorder.h"
#include "replay/replay_format.h"
#include "replay/world/world_api.h"

// The outbox of the player's runs: $XDG_DATA_HOME/spindropper/world-outbox (by default
// ~/.local/share/...), where an installed game keeps it; empty without a home.
std::filesystem::path DefaultOutbox();

struct HeadlessWorldRun {
  WorldTicket ticket;
  std::chrono::steady_clock::time_point ticketAt;
  std::unique_ptr<ReplayRecorder> recorder;
};

// Takes a ticket and starts the run's recorder, with the script's seed made the ticket's and its
// files put in the run folder. Nothing, with the reason, when no ticket came or the server plays
// with another data file than the run folder's.
std::optional<HeadlessWorldRun> StartWorldRun(const std::string& url, WorldSeed seed,
                                              Script& script,
                                              const std::filesystem::path& runFolder,
                                              std::string& error);

// Sends the recorded run, which lasted `runNs` of the game's time, and the outbox's earlier ones,
// waiting for the server's answers. The server takes no run that lasted longer than the time since
// its ticket, and the runner plays far faster than the game's time: the run goes once that much
// time has passed (none with `runNs` 0, for a test server that takes fast runs). Prints
// "world stored ID", "world refused REASON" or "world waiting OUTBOX" on standard output.
void SendWorldRun(const std::string& url, const std::filesystem::path& outbox,
                  const HeadlessWorldRun& run, int64_t runNs);
