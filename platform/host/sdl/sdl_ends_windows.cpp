// The ends of the program that come from outside the window on Windows, each taken as the
// window's close button (the break key's way: "^C", the exit procedures, exit code 255): Ctrl+C,
// Ctrl+Break and the closing of a console the program was started from and attached to, and the
// player logging off or the system shutting down. SDL turns the window's own close, and a log off
// that closes the window, into its quit event. Windows has no X connection to lose.

#include <windows.h>

#include <atomic>

#include "platform/host/sdl/sdl_host.h"

namespace {

std::atomic<bool> endAsked{false};

// Runs on a thread of the system's own: it only notes the end, which the main thread takes at its
// next pump. For a console's closing, the system ends the process soon after the handler returns;
// the main thread has that time to close the game as the window's close does.
BOOL WINAPI NoteConsoleEnd(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: endAsked = true; return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void SdlHost::StartWatchingEnds() { ::SetConsoleCtrlHandler(NoteConsoleEnd, TRUE); }

void SdlHost::StopWatchingEnds() { ::SetConsoleCtrlHandler(NoteConsoleEnd, FALSE); }

void SdlHost::WatchDisplayConnection() {}

bool SdlHost::DisplayConnectionLost() { return false; }

void SdlHost::TakeOutsideEnds() {
  if (outsideEndTaken_ || !endAsked) return;
  outsideEndTaken_ = true;
  events_.push_back(HostEvent{HostEvent::Kind::Close});
}
