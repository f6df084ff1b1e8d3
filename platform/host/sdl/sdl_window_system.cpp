/*
 * Answers two questions about a window by going past SDL to the system: whether its drawing may
 * reach a GPU, and how many pixels it really has. For the first, the driver's name, the X server's
 * extensions, the device nodes and two environment variables are gathered into DisplayFacts, which
 * AcceleratedRendererLikely judges. The X11 paths of both look their functions up at run time in
 * the Xlib already in the process, and do without them where there is none.
 */
#include "platform/host/sdl/sdl_window_system.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/host/picture/present_path.h"

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib as SDL has loaded it: no link of our own, and nothing at all where SDL runs without X.
void* LoadedXlib() {
  // RTLD_NOLOAD gives a handle only if the library is already loaded. The first answer is kept for
  // good, null included, so the first call must come after SDL has started its video driver.
  static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  return xlib;
}

template <typename Function>
Function* XlibFunction(const char* name) {
  void* xlib = LoadedXlib();
  return xlib ? reinterpret_cast<Function*>(dlsym(xlib, name)) : nullptr;
}

bool X11Window(SDL_Window* window, Display*& display, Window& xWindow) {
  SDL_SysWMinfo info;
  // SDL reads this version to know which layout of the struct the caller has, so it must be set
  // before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xWindow = info.info.x11.window;
  return display != nullptr;
}

bool X11ServerRendersDirect(SDL_Window* window) {
  Display* display = nullptr;
  Window xWindow = 0;
  using QueryExtension = Bool(Display*, const char*, int*, int*, int*);
  auto* query = XlibFunction<QueryExtension>("XQueryExtension");
  if (!X11Window(window, display, xWindow) || !query) return false;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (query(display, extension, &opcode, &event, &error)) return true;
  }
  return false;
}
#endif

// A render node or an NVIDIA device that this user may open.
bool HasGpuDevice() {
  for (const char* device : {"/dev/dri/renderD128", "/dev/dri/renderD129", "/dev/nvidiactl"}) {
    const int fd = open(device, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      return true;
    }
  }
  return false;
}

// An unset variable and an empty one look the same to the caller.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

}  // namespace

bool WindowMayRenderOnGpu(SDL_Window* window) {
  DisplayFacts facts;
  const char* driver = SDL_GetCurrentVideoDriver();
  facts.videoDriver = driver ? driver : "";
#if defined(SDL_VIDEO_DRIVER_X11)
  if (facts.videoDriver == "x11") facts.serverRendersDirect = X11ServerRendersDirect(window);
#else
  (void)window;
#endif
  facts.hasGpuDevice = HasGpuDevice();
  facts.libglAlwaysSoftware = Environment("LIBGL_ALWAYS_SOFTWARE");
  facts.galliumDriver = Environment("GALLIUM_DRIVER");
  return AcceleratedRendererLikely(facts);
}

void RealWindowSize(SDL_Window* window, int& width, int& height) {
  // SDL's size stands wherever the X server cannot be asked or gives no positive size.
  SDL_GetWindowSizeInPixels(window, &width, &height);
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  Window xWindow = 0;
  using GetAttributes = Status(Display*, Window, XWindowAttributes*);
  auto* attributes = XlibFunction<GetAttributes>("XGetWindowAttributes");
  if (attributes && X11Window(window, display, xWindow)) {
    XWindowAttributes real{};
    if (attributes(display, xWindow, &real) && real.width > 0 && real.height > 0) {
      width = real.width;
      height = real.height;
    }
  }
#endif
}
