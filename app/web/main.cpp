// The game in a web page, through the web host. The page (platform/host/web/page.js) has filled
// the run folder from IndexedDB and put the data file in it before it starts the program, and
// names the folder as the program's one argument: the page is the one place that names it.

#include <cstdio>

#include "game/program.h"
#include "platform/host/web/browser_page.h"
#include "platform/services/program.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "spindropper: the page names the run folder as the one argument\n");
    return 2;
  }
  BrowserPage page;
  WebHost host(page);
  ConnectPageEvents(&host);
  ProgramOptions options;
  options.runFolder = argv[1];
  const int exitCode = RunProgram(host, SpindropperMain, options);
  ConnectPageEvents(nullptr);
  page.ProgramEnded(exitCode);
  return exitCode;
}
