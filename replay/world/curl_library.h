#pragma once

// libcurl, opened the first time the world table is used rather than linked into the program: with
// it come some thirty libraries (TLS, Kerberos, LDAP, ...) and about 6 MB of resident memory, which
// every start of the game would pay for a table that is off unless the player names a server.

#include <curl/curl.h>

#include <string>

// The libcurl calls the world client makes.
struct CurlLibrary {
  CURLcode (*globalInit)(long flags) = nullptr;
  CURL* (*easyInit)() = nullptr;
  CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...) = nullptr;
  CURLcode (*easyPerform)(CURL* handle) = nullptr;
  CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
  void (*easyCleanup)(CURL* handle) = nullptr;
  const char* (*easyStrerror)(CURLcode code) = nullptr;
  curl_slist* (*slistAppend)(curl_slist* list, const char* text) = nullptr;
  void (*slistFreeAll)(curl_slist* list) = nullptr;
};

struct CurlOpened {
  const CurlLibrary* library = nullptr;  // null when it could not be opened
  std::string failure;                   // then why, naming the file
};

// Opens the library file `name` and finds every call in it. Each call opens the file again; the
// world client keeps the first answer for the process (OpenedCurl).
CurlOpened OpenCurl(const char* name);

// libcurl.so.4, opened and set up (curl_global_init) once for the process, from any thread.
const CurlOpened& OpenedCurl();
