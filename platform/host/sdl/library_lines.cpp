#include "platform/host/sdl/library_lines.h"

#include <dirent.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// ALSA's error handler (alsa/error.h): the place in ALSA's sources, an error number (negative, or
// 0) and a printf format.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);
// Wayland's log handler (wayland-util.h): a printf format and its arguments.
using WaylandLogHandler = void (*)(const char* format, va_list arguments);
using SetWaylandLogHandler = void (*)(WaylandLogHandler handler);

// Shared with the libraries' callbacks, which may come on SDL's threads (its ALSA driver looks for
// devices on a thread of its own).
struct Held {
  std::mutex mutex;
  std::vector<std::string> lines;
};
Held& HeldLines() {
  static Held held;
  return held;
}

void Hold(std::string line) {
  while (!line.empty() && line.back() == '\n') line.pop_back();
  Held& held = HeldLines();
  const std::lock_guard<std::mutex> lock(held.mutex);
  if (held.lines.size() < HeldLibraryLines::kMostLines) held.lines.push_back(std::move(line));
}

std::string Formatted(const char* format, va_list arguments) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  return text;
}

// The line as ALSA's own handler writes it: "ALSA lib FILE:LINE:(FUNCTION) MESSAGE[: REASON]".
extern "C" void HoldAlsaLine(const char* file, int line, const char* function, int error,
                             const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = std::string("ALSA lib ") + (file ? file : "") + ":" + std::to_string(line) +
                     ":(" + (function ? function : "") + ") " + Formatted(format, arguments);
  va_end(arguments);
  if (error != 0) text += std::string(": ") + std::strerror(error < 0 ? -error : error);
  Hold(std::move(text));
}

extern "C" void HoldWaylandLine(const char* format, va_list arguments) {
  Hold(Formatted(format, arguments));
}

// Wayland's own handler: the text to standard error as it is.
extern "C" void WriteWaylandLine(const char* format, va_list arguments) {
  std::vfprintf(stderr, format, arguments);
}

// The library as SDL loads it, or null where it is not installed.
void* Library(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

template <typename Function>
Function Symbol(void* library, const char* name) {
  return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

struct Libraries {
  void* alsa = nullptr;
  void* wayland = nullptr;
};
Libraries libraries;

}  // namespace

HeldLibraryLines::HeldLibraryLines() {
  {
    Held& held = HeldLines();
    const std::lock_guard<std::mutex> lock(held.mutex);
    held.lines.clear();
  }
  libraries.alsa = Library("libasound.so.2");
  if (auto set = Symbol<SetAlsaErrorHandler>(libraries.alsa, "snd_lib_error_set_handler")) {
    set(HoldAlsaLine);
  }
  libraries.wayland = Library("libwayland-client.so.0");
  if (auto set = Symbol<SetWaylandLogHandler>(libraries.wayland, "wl_log_set_handler_client")) {
    set(HoldWaylandLine);
  }
}

HeldLibraryLines::~HeldLibraryLines() {
  // ALSA takes no handler as its own default one.
  if (auto set = Symbol<SetAlsaErrorHandler>(libraries.alsa, "snd_lib_error_set_handler")) {
    set(nullptr);
  }
  if (auto set = Symbol<SetWaylandLogHandler>(libraries.wayland, "wl_log_set_handler_client")) {
    set(WriteWaylandLine);
  }
  // Still loaded where SDL holds them too.
  if (libraries.alsa) dlclose(libraries.alsa);
  if (libraries.wayland) dlclose(libraries.wayland);
  libraries = Libraries{};
}

std::vector<std::string> HeldLibraryLines::Lines() const {
  Held& held = HeldLines();
  const std::lock_guard<std::mutex> lock(held.mutex);
  return held.lines;
}

bool HasSoundCardDevice() {
  DIR* folder = opendir("/dev/snd");
  if (!folder) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    // pcmC<card>D<device>p: a playback device; ...c is one for capture.
    const std::string name = entry->d_name;
    if (name.rfind("pcmC", 0) == 0 && name.size() > 5 && name.back() == 'p') found = true;
  }
  closedir(folder);
  return found;
}
