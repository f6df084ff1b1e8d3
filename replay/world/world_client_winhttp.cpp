// The world client's one exchange with a server on Windows, through WinHTTP, the system's own HTTP
// client: its proxy settings and its certificates are the system's, as every other program's are.
// As with libcurl elsewhere, only http and https, no redirect followed, the answer's size
// bounded, the whole exchange bounded in time, and a request called off between two reads of the
// answer.

#include <windows.h>
// After windows.h, which it needs.
#include <winhttp.h>

#include <chrono>
#include <memory>
#include <string>

#include "replay/world/world_client.h"

namespace {

// Closes any of WinHTTP's handles; unique_ptr does not call it for a null one.
struct HandleCloser {
  void operator()(void* handle) const { ::WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// UTF-8 to UTF-16 in two calls: the first only measures, the second fills the string. An empty or
// unconvertible text gives an empty string.
std::wstring Wide(const std::string& text) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
  }
  return wide;
}

// Why the last call failed, in the words of WinHTTP's own messages where it has some.
std::string Failure(int timeoutMs) {
  // Read before anything else, since a later system call may overwrite it.
  const DWORD error = ::GetLastError();
  if (error == ERROR_WINHTTP_TIMEOUT)
    return "no answer within " + std::to_string(timeoutMs) + " ms";
  if (error == ERROR_WINHTTP_CANNOT_CONNECT) return "could not connect to the server";
  if (error == ERROR_WINHTTP_NAME_NOT_RESOLVED) return "the server's name is not known";
  // FormatMessageW allocates the text itself and stores its address here, hence the cast of a
  // pointer to this pointer. LocalFree below releases it and accepts null.
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      ::GetModuleHandleW(L"winhttp.dll"), error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // Stays as the answer when the system has no text for the error or the text cannot be converted.
  std::string message = "WinHTTP error " + std::to_string(error);
  if (length > 0 && text) {
    // System messages end with a line break, which would split the one-line failure.
    std::wstring wide(text, length);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) wide.pop_back();
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string utf8(std::size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), bytes, nullptr,
                            nullptr);
      message = utf8;
    }
  }
  ::LocalFree(text);
  return message;
}

// "Retry-After: 30" (a count of seconds; a date is taken as none).
std::optional<int> RetryAfterSeconds(HINTERNET request) {
  // Room for 63 characters and the null; a longer value makes the query fail and counts as none.
  wchar_t value[64] = {};
  DWORD bytes = sizeof value;
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_RETRY_AFTER, WINHTTP_HEADER_NAME_BY_INDEX,
                             value, &bytes, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  int seconds = 0;
  bool digits = false;
  // The null ends the loop at the latest. "120" grows as 1, 12, 120, and the bound stops the
  // number at six digits, well within an int.
  for (const wchar_t* at = value; *at >= L'0' && *at <= L'9' && seconds < 100'000; ++at) {
    seconds = seconds * 10 + (*at - L'0');
    digits = true;
  }
  return digits ? std::optional<int>(seconds) : std::nullopt;
}

}  // namespace

WorldClient::WorldClient(std::string_view url) : base_(WorldBase(url)) {}

// Opens session, connection and request, sends the body at once, then reads the answer in pieces.
// The status is written to the exchange only after the last piece, so every earlier return leaves
// it 0 and reads as no answer.
HttpExchange WorldClient::Exchange(const HttpRequest& request) const {
  HttpExchange exchange;
  if (calledOff_) {
    exchange.failure = "called off";
    return exchange;
  }
  // WinHTTP's own timeouts apply to single steps, so a server that trickles its answer could
  // outlast them; the reading loop checks this deadline on every pass. A steady clock ignores
  // changes of the system's time.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(request.timeoutMs);
  std::wstring url = Wide(request.url);
  URL_COMPONENTS parts{};
  // Lengths of -1 with null pointers ask WinHttpCrackUrl to point into `url` instead of copying,
  // so `url` has to stay alive and unchanged while `parts` is used.
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = DWORD(-1);
  parts.dwHostNameLength = DWORD(-1);
  parts.dwUrlPathLength = DWORD(-1);
  parts.dwExtraInfoLength = DWORD(-1);
  if (!::WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    exchange.failure = "not an http or https address: " + request.url;
    return exchange;
  }
  // The parts are not null-terminated, so each is copied out by its length.
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The query comes apart from the path: "/api/v1/table?day=today" is split into "/api/v1/table"
  // and "?day=today", and the request needs both.
  path += std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  // Session, connection and request are declared in this order so that they close in reverse, each
  // before the one it was opened from.
  const Handle session(::WinHttpOpen(L"spindropper/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    exchange.failure = Failure(request.timeoutMs);
    return exchange;
  }
  const int timeoutMs = request.timeoutMs;
  ::WinHttpSetTimeouts(session.get(), timeoutMs, timeoutMs, timeoutMs, timeoutMs);
  const Handle connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  // A failed connection passes on as a null request, so the one check below covers both steps.
  const Handle call(
      connection
          ? ::WinHttpOpenRequest(connection.get(), Wide(request.method).c_str(), path.c_str(),
                                 nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)
          : nullptr);
  if (!call) {
    exchange.failure = Failure(timeoutMs);
    return exchange;
  }
  // The option is passed by address, so the constant needs a variable. A 3xx then comes back as an
  // ordinary status.
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  ::WinHttpSetOption(call.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);

  std::wstring headers = L"Accept: application/json, text/plain\r\n";
  if (request.method == "POST") headers += L"Content-Type: " + Wide(request.contentType) + L"\r\n";
  void* body = const_cast<char*>(request.body.data());
  const DWORD bodyBytes = DWORD(request.body.size());
  // A header length of -1 lets WinHTTP count up to the null. Both body lengths are the same
  // because nothing is written after this call.
  if (!::WinHttpSendRequest(call.get(), headers.c_str(), DWORD(-1), bodyBytes ? body : nullptr,
                            bodyBytes, bodyBytes, 0) ||
      !::WinHttpReceiveResponse(call.get(), nullptr)) {
    exchange.failure = Failure(timeoutMs);
    return exchange;
  }
  DWORD status = 0;
  DWORD statusBytes = sizeof status;
  ::WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusBytes,
                        WINHTTP_NO_HEADER_INDEX);
  // Taken for any status; the callers decide whether it matters.
  exchange.retryAfterSeconds = RetryAfterSeconds(call.get());

  for (;;) {
    if (calledOff_) {
      exchange.body.clear();
      exchange.failure = "called off";
      return exchange;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      exchange.body.clear();
      exchange.failure = "no answer within " + std::to_string(timeoutMs) + " ms";
      return exchange;
    }
    DWORD waiting = 0;
    if (!::WinHttpQueryDataAvailable(call.get(), &waiting)) {
      exchange.body.clear();
      exchange.failure = Failure(timeoutMs);
      return exchange;
    }
    // No bytes available means the answer is complete.
    if (waiting == 0) break;
    // Checked before the body grows: with a limit of 1,048,576 and 1,048,000 bytes held, 8,192
    // more are refused unread.
    if (exchange.body.size() + waiting > request.mostAnswerBytes) {
      exchange.body.clear();
      exchange.failure = "the server's answer is larger than " +
                         std::to_string(request.mostAnswerBytes) + " bytes";
      return exchange;
    }
    const std::size_t at = exchange.body.size();
    // The body is made longer first so that WinHTTP can write straight into its end.
    exchange.body.resize(at + waiting);
    DWORD read = 0;
    if (!::WinHttpReadData(call.get(), exchange.body.data() + at, waiting, &read)) {
      exchange.body.clear();
      exchange.failure = Failure(timeoutMs);
      return exchange;
    }
    // A read may bring less than was announced: at 1,000 with 500 waiting and 300 read, the body
    // is cut back to 1,300.
    exchange.body.resize(at + read);
  }
  exchange.status = long(status);
  return exchange;
}
