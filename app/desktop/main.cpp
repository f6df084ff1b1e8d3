// The game in a window of its own, with sound and the keyboard, through the SDL host. The host's
// settings come from the command line, the environment and the settings file, and the places of
// the game's files from the rule that --help tells; the game itself reads no command line and
// sees one current directory.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/desktop/desktop_places.h"
#include "app/desktop/desktop_settings.h"
#include "app/desktop/stop_message.h"
#include "app/desktop/terminal.h"
#include "app/desktop/watch_replay.h"
#include "app/desktop/window_icon.h"
#include "app/desktop/world_play.h"
#include "app/desktop/world_table_text.h"
#include "app/world/world_run.h"
#include "game/high_scores.h"
#include "game/program.h"
#include "platform/core/machine.h"
#include "platform/host/forwarding_host.h"
#include "platform/host/program_arguments.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/host/sdl/sdl_message_box.h"
#include "platform/host/utf8_path.h"
#include "platform/services/file_places.h"
#include "platform/services/host_files.h"
#include "platform/services/program.h"
#include "replay/player.h"
#include "replay/recorder.h"
#include "replay/world/world_client.h"
#include "resources/resource_file.h"

namespace {

// The game's data file's hash, for the replay's first line and the world table's ticket.
std::optional<uint64_t> DataHashOf(const ProgramOptions& options) {
  return DataFileHashIn(FolderOfName(options, ResourceFile::kName));
}

// The recorder of --record (into `file`) and of a run for the world table (kept in memory, with
// its ticket), started before the game with what the game will find: the data file, the
// high-score table, the sound card and the display. Nothing when it cannot write the file.
std::unique_ptr<ReplayRecorder> StartRecording(const std::string& file, const WorldTicket* ticket,
                                               const ProgramOptions& options, SdlHost& host) {
  const std::filesystem::path dataFolder = FolderOfName(options, ResourceFile::kName);
  const std::optional<uint64_t> dataHash = DataHashOf(options);
  if (!dataHash) {
    std::fprintf(stderr, "Spindropper: not recording: no data file %s in %s\n", ResourceFile::kName,
                 Utf8Path(dataFolder).c_str());
    return nullptr;
  }
  ReplayRecorder::Start start;
  start.dataFileHash = *dataHash;
  if (ticket) {
    start.ticket = ticket->ticket;
    start.keepText = true;
  }
  start.hasAudio = host.HasAudio();
  start.canOpenDisplay = host.CanOpenDisplay();
  bool tooLarge = false;
  start.files.push_back(
      ScriptFileIn(FolderOfName(options, kRecordFileName), kRecordFileName, &tooLarge));
  start.madeBy = VersionText();
  std::string error;
  std::unique_ptr<ReplayRecorder> recorder =
      ReplayRecorder::Open(PathFromUtf8(file), start, &error);
  if (!recorder) {
    std::fprintf(stderr, "Spindropper: not recording: %s\n", error.c_str());
    return nullptr;
  }
  if (tooLarge) {
    std::fprintf(stderr, "Spindropper: the replay keeps only the first %zu bytes of %s\n",
                 kScriptFileMaxBytes, kRecordFileName);
  }
  if (!file.empty())
    std::fprintf(stderr, "Spindropper: recording the game into %s\n", file.c_str());
  return recorder;
}

// --world-table: the world table and today's, as the server has them.
int PrintWorldTables(const DesktopSettings& settings) {
  const WorldClient client(settings.world);
  int exitCode = 0;
  for (const bool today : {false, true}) {
    const WorldAnswer<std::vector<WorldTableEntry>> table = client.FetchTable(today, 10'000);
    const std::string heading =
        std::string(today ? "Today's table (UTC)" : "The world table") + " of " + client.Base();
    if (!table.value) {
      std::fprintf(stderr, "spindropper: %s: %s\n", heading.c_str(), table.error.c_str());
      exitCode = 1;
      continue;
    }
    std::fputs(((today ? "\n" : "") + WorldTableText(heading, *table.value)).c_str(), stdout);
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  const Environment environment = ProcessEnvironment();
  CommandLine commandLine = ReadCommandLine(ProgramArguments(argc, argv), environment);
  // A text the player asked for, or what is wrong with the settings, goes to the terminal the
  // program was started from.
  if (commandLine.action == CommandLine::Action::kStop ||
      commandLine.action == CommandLine::Action::kShowText ||
      commandLine.action == CommandLine::Action::kWorldTable) {
    ReachStartingTerminal();
  }
  const bool onTerminal = StandardOutputIsTerminal();
  if (commandLine.action == CommandLine::Action::kStop) {
    std::fputs(commandLine.text.c_str(), stderr);
    if (!onTerminal) ShowErrorMessageBox(kStopMessageTitle, StopMessageText(commandLine.text));
    return kBadSettingExitCode;
  }

  std::error_code error;
  ProgramOptions options;
  ChooseFilePlaces(DesktopPlaceFacts(commandLine.settings, environment, ProgramFile(argv[0]),
                                     std::filesystem::current_path(error)),
                   options);
  if (commandLine.action == CommandLine::Action::kShowText) {
    if (commandLine.helpAsked) commandLine.text += "  Here:\n" + PlacesText(options, "    ");
    std::fputs(commandLine.text.c_str(), stdout);
    return 0;
  }
  if (commandLine.action == CommandLine::Action::kWorldTable) {
    return PrintWorldTables(commandLine.settings);
  }

  SdlHostSettings& hostSettings = commandLine.settings.host;
  hostSettings.windowIcon = WindowIcon();
  hostSettings.windowIconSize = kWindowIconSize;
  if (hostSettings.screenshotFolder.empty()) {
    hostSettings.screenshotFolder = Utf8Path(ScreenshotFolder(options, environment));
  }
  if (commandLine.action == CommandLine::Action::kWatch) {
    const int watched = WatchReplay(commandLine.watchSource, commandLine.settings, options);
    const ProgramEnding& ending = LastProgramEnding();
    if (watched != kCannotWatchExitCode && ShowsStopInMessageBox(onTerminal, ending)) {
      ShowErrorMessageBox(kStopMessageTitle, StopMessageText(ending.screenText));
    }
    return watched;
  }

  // Nothing leaves the machine unless the player named a world table's server.
  std::optional<WorldPlay> world;
  if (!commandLine.settings.world.empty()) {
    world.emplace(commandLine.settings.world,
                  commandLine.settings.worldSeed == "today" ? WorldSeed::kToday : WorldSeed::kFresh,
                  OutboxFolder(options), DataHashOf(options));
  }
  const WorldTicket* ticket = world && world->Ticket() ? &*world->Ticket() : nullptr;

  int exitCode = 0;
  std::unique_ptr<ReplayRecorder> recorder;
  {
    SdlHost host(hostSettings);
    const SoundLevel startLevel = host.PlayersSoundLevel();
    if (!commandLine.settings.record.empty() || ticket) {
      recorder = StartRecording(commandLine.settings.record, ticket, options, host);
      options.recorder = recorder.get();
      host.onScreenshot = [&](const SdlHost::Screenshot& shot) {
        if (recorder) recorder->KeepFrame(shot.retrace, "screenshot " + Utf8Path(shot.frame));
      };
    }
    // A run under a ticket starts from the ticket's seed, and each save of a table with a new
    // entry sends the run so far.
    EntryWatchFiles watchedDisk(SystemFiles());
    FixedTimeOfDayHost seeded(host, ticket ? SeedTimeOfDay(ticket->seed) : TimeOfDay{});
    Host* runHost = &host;
    if (ticket && recorder) {
      watchedDisk.onEntrySaved = [&] { world->EntrySaved(*recorder, MachineNowNs()); };
      options.fileSystem = &watchedDisk;
      runHost = &seeded;
    }

    exitCode = RunProgram(*runHost, SpindropperMain, options);
    // After the game's own " Seu vídeo não suporta modo VGA. ", in words a player can act on.
    if (!host.CanOpenDisplay()) std::fprintf(stderr, "%s\n", host.NoDisplayText().c_str());

    if (recorder) recorder->Finish(exitCode);
    if (recorder && !recorder->Path().empty()) {
      if (recorder->Ok()) {
        const std::string replay = Utf8Path(recorder->Path());
        std::fprintf(stderr, "Spindropper: the replay is in %s: spindropper-headless %s plays it\n",
                     replay.c_str(), replay.c_str());
      } else {
        std::fprintf(stderr, "Spindropper: the replay is not complete: %s\n",
                     recorder->Error().c_str());
      }
    }
    if (host.PlayersSoundLevel() != startLevel) {
      const SoundLevel level = host.PlayersSoundLevel();
      if (const std::optional<std::string> wrong =
              KeepSoundLevel(SettingsFilePath(environment), level.volumePercent, level.muted)) {
        const std::string line = SoundLevelNotKeptLine(startLevel.volumePercent, startLevel.muted,
                                                       level.volumePercent, level.muted, *wrong);
        std::fprintf(stderr, "%s\n", line.c_str());
      }
    }
  }
  // The window is closed: what the run has still to send gets some seconds to go.
  if (world) world->Ended(recorder.get(), LastProgramEnding(), std::chrono::seconds(30));
  const ProgramEnding& ending = LastProgramEnding();
  if (ShowsStopInMessageBox(onTerminal, ending)) {
    ShowErrorMessageBox(kStopMessageTitle, StopMessageText(ending.screenText));
  }
  return exitCode;
}
