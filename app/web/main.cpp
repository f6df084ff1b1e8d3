// The game in a web page, through the web host. The page (platform/host/web/page.js) has filled
// the run folder from IndexedDB and put the data file in it before it starts the program.

#include "game/program.h"
#include "platform/host/web/browser_page.h"
#include "platform/services/program.h"

int main() {
  BrowserPage page;
  WebHost host(page);
  ConnectPageEvents(&host);
  ProgramOptions options;
  options.runFolder = "/spindropper";
  const int exitCode = RunProgram(host, SpindropperMain, options);
  ConnectPageEvents(nullptr);
  page.ProgramEnded(exitCode);
  return exitCode;
}
