// The game in a window of its own, with sound and the keyboard, through the SDL host. The host's
// settings come from the command line, the environment and the settings file, and the places of
// the game's files from the rule that --help tells; the game itself reads no command line and
// sees one current directory.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/desktop/desktop_places.h"
#include "app/desktop/desktop_settings.h"
#include "app/desktop/stop_message.h"
#include "game/program.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/host/sdl/sdl_message_box.h"
#include "platform/services/program.h"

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

  // The benchmark's markers stay the environment's alone.
  const SdlHostSettings fromEnvironment = SdlHostSettings::FromEnvironment();
  commandLine.settings.host.benchMarkers = fromEnvironment.benchMarkers;
  commandLine.settings.host.benchSeconds = fromEnvironment.benchSeconds;

  int exitCode = 0;
  {
    SdlHost host(commandLine.settings.host);
    exitCode = RunProgram(host, SpindropperMain, options);
  }
  const ProgramEnding& ending = LastProgramEnding();
  if (ShowsStopInMessageBox(onTerminal, ending)) {
    ShowErrorMessageBox(kStopMessageTitle, StopMessageText(ending.screenText));
  }
  return exitCode;
}
