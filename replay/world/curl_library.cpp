/*
 * Loads libcurl at run time and looks up the functions the world table needs, so that a machine
 * without it gets a failure text and the program can go on. OpenCurl fills in either the library
 * or the failure; OpenedCurl does this once and keeps the result.
 */
#include "replay/world/curl_library.h"

#include <dlfcn.h>

#include <memory>

namespace {

template <typename Call>
bool Find(void* file, const char* symbol, Call& call, std::string& missing) {
  call = reinterpret_cast<Call>(dlsym(file, symbol));
  if (!call && missing.empty()) missing = symbol;
  return call != nullptr;
}

}  // namespace

CurlOpened OpenCurl(const char* name) {
  CurlOpened opened;
  void* file = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!file) {
    // dlerror clears its message as it gives it, so it is read once and kept.
    const char* why = dlerror();
    opened.failure = std::string("the world table needs libcurl, and ") + name +
                     " could not be opened: " + (why ? why : "no reason given");
    return opened;
  }
  auto library = std::make_unique<CurlLibrary>();
  std::string missing;
  Find(file, "curl_global_init", library->globalInit, missing);
  Find(file, "curl_easy_init", library->easyInit, missing);
  Find(file, "curl_easy_setopt", library->easySetopt, missing);
  Find(file, "curl_easy_perform", library->easyPerform, missing);
  Find(file, "curl_easy_getinfo", library->easyGetinfo, missing);
  Find(file, "curl_easy_cleanup", library->easyCleanup, missing);
  Find(file, "curl_easy_strerror", library->easyStrerror, missing);
  Find(file, "curl_slist_append", library->slistAppend, missing);
  Find(file, "curl_slist_free_all", library->slistFreeAll, missing);
  // Looked at after all the lookups; it holds the first name that failed, even when several did.
  if (!missing.empty()) {
    dlclose(file);
    opened.failure =
        std::string(name) + " is not the libcurl the world table needs: it has no " + missing;
    return opened;
  }
  // The file stays open for the rest of the process, as a linked library would.
  opened.library = library.release();
  return opened;
}

const CurlOpened& OpenedCurl() {
  // Set up on the first call and kept, a failure too, so there is no second try. curl_global_init
  // runs before any caller gets the table.
  static const CurlOpened opened = [] {
    CurlOpened curl = OpenCurl("libcurl.so.4");
    if (curl.library) curl.library->globalInit(CURL_GLOBAL_DEFAULT);
    return curl;
  }();
  return opened;
}
