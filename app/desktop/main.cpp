// The game in a window of its own, with sound and the keyboard, through the SDL host. The host's
// settings come from the command line, the environment and the settings file, and the places of
// the game's files from the rule that --help tells; the game itself reads no command line and
// sees one current directory.

#include <unistd.h>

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
#include "app/desktop/window_icon.h"
#include "game/high_scores.h"
#include "game/program.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/host/sdl/sdl_message_box.h"
#include "platform/services/file_places.h"
#include "platform/services/program.h"
#include "replay/player.h"
#include "replay/recorder.h"
#include "resources/resource_file.h"

namespace {

// The recorder of --record, started before the game with what the game will find: the data file,
// the high-score table, the sound card and the display. Nothing when it cannot write the file.
std::unique_ptr<ReplayRecorder> StartRecording(const std::string& file,
                                               const ProgramOptions& options, SdlHost& host) {
  const std::filesystem::path dataFolder = FolderOfName(options, ResourceFile::kName);
  const std::optional<uint64_t> dataHash = DataFileHashIn(dataFolder);
  if (!dataHash) {
    std::fprintf(stderr, "Spindropper: not recording: no data file %s in %s\n", ResourceFile::kName,
                 dataFolder.c_str());
    return nullptr;
  }
  ReplayRecorder::Start start;
  start.dataFileHash = *dataHash;
  start.hasAudio = host.HasAudio();
  start.canOpenDisplay = host.CanOpenDisplay();
  bool tooLarge = false;
  start.files.push_back(
      ScriptFileIn(FolderOfName(options, kRecordFileName), kRecordFileName, &tooLarge));
  start.madeBy = VersionText();
  std::string error;
  std::unique_ptr<ReplayRecorder> recorder = ReplayRecorder::Open(file, start, &error);
  if (!recorder) {
    std::fprintf(stderr, "Spindropper: not recording: %s\n", error.c_str());
    return nullptr;
  }
  if (tooLarge) {
    std::fprintf(stderr, "Spindropper: the replay keeps only the first %zu bytes of %s\n",
                 kScriptFileMaxBytes, kRecordFileName);
  }
  std::fprintf(stderr, "Spindropper: recording the game into %s\n", file.c_str());
  return recorder;
}

}  // namespace

int main(int argc, char** argv) {
  const Environment environment = ProcessEnvironment();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  CommandLine commandLine = ReadCommandLine(arguments, environment);
  const bool onTerminal = isatty(STDOUT_FILENO) == 1;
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

  SdlHostSettings& hostSettings = commandLine.settings.host;
  hostSettings.windowIcon = WindowIcon();
  hostSettings.windowIconSize = kWindowIconSize;
  if (hostSettings.screenshotFolder.empty()) {
    hostSettings.screenshotFolder = ScreenshotFolder(options, environment).string();
  }

  int exitCode = 0;
  {
    SdlHost host(hostSettings);
    const SoundLevel startLevel = host.PlayersSoundLevel();
    std::unique_ptr<ReplayRecorder> recorder;
    if (!commandLine.settings.record.empty()) {
      recorder = StartRecording(commandLine.settings.record, options, host);
      options.recorder = recorder.get();
      host.onScreenshot = [&](const SdlHost::Screenshot& shot) {
        if (recorder) recorder->KeepFrame(shot.retrace, "screenshot " + shot.frame.string());
      };
    }

    exitCode = RunProgram(host, SpindropperMain, options);
    // After the game's own " Seu vídeo não suporta modo VGA. ", in words a player can act on.
    if (!host.CanOpenDisplay()) std::fprintf(stderr, "%s\n", host.NoDisplayText().c_str());

    if (recorder) {
      recorder->Finish(exitCode);
      if (recorder->Ok()) {
        std::fprintf(stderr, "Spindropper: the replay is in %s: spindropper-headless %s plays it\n",
                     recorder->Path().c_str(), recorder->Path().c_str());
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
  const ProgramEnding& ending = LastProgramEnding();
  if (ShowsStopInMessageBox(onTerminal, ending)) {
    ShowErrorMessageBox(kStopMessageTitle, StopMessageText(ending.screenText));
  }
  return exitCode;
}
