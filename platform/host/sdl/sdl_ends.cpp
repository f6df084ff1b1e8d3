// The ends of the program that come from outside the window, each taken as the window's close
// button (the break key's way: "^C", the exit procedures, exit code 255):
//
// - SIGINT and SIGTERM: SDL's own handlers turn them into its quit event.
// - Every other signal whose default action ends the process from outside it: SIGHUP (the
//   terminal closed), SIGQUIT (Ctrl+\), SIGUSR1 and SIGUSR2 (a script's), SIGALRM, SIGVTALRM and
//   SIGPROF (timers), SIGXCPU (the CPU time limit), SIGPWR (the power failing) and SIGIO. Their
//   default actions end the process at once, without the exit procedures: --record's replay lost
//   its closing lines. A handler here notes them for the main thread. The real-time signals are
//   left to the libraries that claim them, and a signal ignored on purpose (nohup) stays so.
// - SIGPIPE and SIGXFSZ, raised by a write to a closed pipe or past the file size limit, are
//   ignored: the write fails with EPIPE or EFBIG instead, as any failed write, and the game goes
//   on (a save that fails so keeps the old table). A reader of the game's output that went away
//   ended the game at its next line.
// - The program's own faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep
//   their default actions: nothing can go on after them.
// - A lost connection to the X server: Xlib's default handler for it prints a line and calls
//   exit(1), the code of a confirmed quit, from inside whatever SDL call noticed it. SDL 2.26 puts
//   no handler of its own there. With Xlib 1.7 or later both of Xlib's steps (the IO error handler
//   and the per-display exit handler) are replaced by ones that note the loss and return: Xlib
//   then marks the display broken, every later call on it returns at once, and the main thread
//   ends the program. An older Xlib, or an IO error on SDL's display before the first window
//   opened (the exit handler is set per display, and SDL gives the display only with a window),
//   still ends with Xlib's exit(1). SDL's second connection to the server, which it uses only to
//   wake a waiting thread, is out of reach too: after a loss the host leaves SDL's video as it is.

#include <dlfcn.h>

#include <csignal>
#include <cstdio>

#include "platform/host/sdl/sdl_host.h"

// After the host's header: Xlib's, which SDL_syswm.h brings in, define KeyPress as a macro.
// clang-format off
#include <SDL_syswm.h>
// clang-format on

namespace {

volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t displayLost = 0;

struct SavedSignal {
  int number = 0;
  bool ends = true;  // taken as the close button; else ignored
  struct sigaction action {};
  bool replaced = false;
};
SavedSignal savedSignals[] = {
    {SIGHUP, true, {}, false},   {SIGQUIT, true, {}, false},  {SIGUSR1, true, {}, false},
    {SIGUSR2, true, {}, false},  {SIGALRM, true, {}, false},  {SIGVTALRM, true, {}, false},
    {SIGPROF, true, {}, false},  {SIGXCPU, true, {}, false},  {SIGIO, true, {}, false},
#if defined(SIGPWR)
    {SIGPWR, true, {}, false},
#endif
    {SIGPIPE, false, {}, false}, {SIGXFSZ, false, {}, false},
};

extern "C" void NoteEndSignal(int) { endSignal = 1; }

#if defined(SDL_VIDEO_DRIVER_X11)
using XlibIoErrorHandler = int (*)(Display*);
using XlibIoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorHandler = XlibIoErrorHandler (*)(XlibIoErrorHandler);
using SetIoErrorExitHandler = void (*)(Display*, XlibIoErrorExitHandler, void*);
using UnlockDisplay = void (*)(Display*);

Display* watchedDisplay = nullptr;
UnlockDisplay unlockDisplay = nullptr;

extern "C" int NoteLostConnection(Display*) {
  if (!displayLost) std::fputs("Spindropper: the connection to the X server was lost\n", stderr);
  displayLost = 1;
  return 0;
}

// Xlib took the display's user lock for the exit it expected; nothing will exit here, so it is
// given back for SDL's later calls, which return at once on the broken display.
extern "C" void KeepRunningAfterLostConnection(Display* display, void*) {
  displayLost = 1;
  if (unlockDisplay) unlockDisplay(display);
}
#endif

}  // namespace

void SdlHost::StartWatchingEnds() {
  for (SavedSignal& saved : savedSignals) {
    struct sigaction current {};
    if (sigaction(saved.number, nullptr, &current) != 0) continue;
    // A signal ignored on purpose (nohup) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = saved.ends ? NoteEndSignal : SIG_IGN;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    saved.replaced = sigaction(saved.number, &action, &saved.action) == 0;
  }
}

void SdlHost::StopWatchingEnds() {
  for (SavedSignal& saved : savedSignals) {
    if (saved.replaced) sigaction(saved.number, &saved.action, nullptr);
    saved.replaced = false;
  }
}

void SdlHost::WatchDisplayConnection() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  if (display == watchedDisplay) return;
  // SDL loads Xlib itself; its functions are looked up there, so that the program needs no X
  // library where SDL runs without one.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  const auto setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  const auto setExitHandler =
      reinterpret_cast<SetIoErrorExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  unlockDisplay = reinterpret_cast<UnlockDisplay>(dlsym(xlib, "XUnlockDisplay"));
  dlclose(xlib);                               // still loaded: SDL holds it
  if (!setHandler || !setExitHandler) return;  // an Xlib older than 1.7
  setHandler(NoteLostConnection);
  setExitHandler(display, KeepRunningAfterLostConnection, nullptr);
  watchedDisplay = display;
#endif
}

bool SdlHost::DisplayConnectionLost() { return displayLost != 0; }

void SdlHost::TakeOutsideEnds() {
  if (outsideEndTaken_ || (!endSignal && !displayLost)) return;
  outsideEndTaken_ = true;
  events_.push_back(HostEvent{HostEvent::Kind::Close});
}
