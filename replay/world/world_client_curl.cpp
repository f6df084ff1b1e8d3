// The world client's one exchange with a server, through libcurl (opened at the first exchange:
// curl_library.h).

#include <cctype>
#include <cstdlib>
#include <memory>

#include "replay/world/curl_library.h"
#include "replay/world/world_client.h"

namespace {

// What the callbacks share during one exchange. It lives on Exchange's stack and owns nothing it
// points to.
struct Transfer {
  HttpExchange* exchange = nullptr;
  std::size_t mostBytes = 0;
  bool tooLarge = false;
  const std::atomic<bool>* calledOff = nullptr;
};

// Gathers the answer piece by piece. Returning fewer bytes than were given makes libcurl end the
// transfer.
std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Tested before appending, so the body never grows past the limit: with 16,000 of 16,384 bytes
  // held, a piece of 384 still fits and one of 385 is turned away whole. The bytes counted are the
  // decoded ones.
  if (transfer->exchange->body.size() + bytes > transfer->mostBytes) {
    transfer->tooLarge = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  transfer->exchange->body.append(data, bytes);
  return bytes;
}

// "Retry-After: 30" (a count of seconds; a date is taken as none).
std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // libcurl hands over one header line at a time without a null at its end, so the length has to
  // bound every look into it.
  const std::string_view line(data, bytes);
  constexpr std::string_view kName = "retry-after:";
  if (line.size() > kName.size()) {
    bool same = true;
    for (std::size_t i = 0; i < kName.size(); ++i) {
      // Header names may come in any case, so each letter is lowered to match kName. The cast
      // keeps bytes above 127 from reaching tolower as negative numbers.
      same = same && std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
    }
    if (same) {
      std::size_t at = kName.size();
      while (at < line.size() && line[at] == ' ') ++at;
      // Reading stops once the number has six digits, so it cannot overflow: "1234567" gives
      // 123456.
      int seconds = 0;
      // Tells a real "0" from a value without a number at its start.
      bool digits = false;
      while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) &&
             seconds < 100'000) {
        seconds = seconds * 10 + (line[at++] - '0');
        digits = true;
      }
      if (digits) transfer->exchange->retryAfterSeconds = seconds;
    }
  }
  // Headers of no interest are reported as taken too, since any other count would end the
  // transfer.
  return bytes;
}

// libcurl calls this again and again during a transfer, even while no data moves, which is how a
// CallOff from another thread gets noticed.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<Transfer*>(user);
  return transfer->calledOff->load() ? 1 : 0;  // non-zero ends the transfer
}

// The handle has to be freed through the same opened library that made it, so the deleter carries
// a pointer to it.
struct CurlDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easyCleanup(handle); }
};
struct HeaderListDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slistFreeAll(list); }
};

}  // namespace

WorldClient::WorldClient(std::string_view url) : base_(WorldBase(url)) {}

// Sets up a fresh handle, performs the request and fills the exchange through the callbacks. Any
// failure returns with status 0 and a text in `failure`, which is what Answered() and the callers
// go by.
HttpExchange WorldClient::Exchange(const HttpRequest& request) const {
  HttpExchange exchange;
  if (calledOff_) {
    exchange.failure = "called off";
    return exchange;
  }
  const CurlOpened& opened = OpenedCurl();
  if (!opened.library) {
    exchange.failure = opened.failure;
    return exchange;
  }
  const CurlLibrary& lib = *opened.library;
  const std::unique_ptr<CURL, CurlDeleter> curl(lib.easyInit(), CurlDeleter{&lib});
  if (!curl) {
    exchange.failure = "libcurl could not start a request";
    return exchange;
  }
  Transfer transfer{&exchange, request.mostAnswerBytes, false, &calledOff_};
  CURL* handle = curl.get();
  lib.easySetopt(handle, CURLOPT_URL, request.url.c_str());
  lib.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  // Threads of their own send replays: no signal may stand for a timeout.
  lib.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
  lib.easySetopt(handle, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
  lib.easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeoutMs));
  lib.easySetopt(handle, CURLOPT_USERAGENT, "spindropper/1.0");
  lib.easySetopt(handle, CURLOPT_WRITEFUNCTION, TakeBody);
  lib.easySetopt(handle, CURLOPT_WRITEDATA, &transfer);
  lib.easySetopt(handle, CURLOPT_HEADERFUNCTION, TakeHeader);
  lib.easySetopt(handle, CURLOPT_HEADERDATA, &transfer);
  // Without this, libcurl would not call Progress at all.
  lib.easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
  lib.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, Progress);
  lib.easySetopt(handle, CURLOPT_XFERINFODATA, &transfer);
  // Ends the transfer early when the server announces too large a size; TakeBody catches the
  // answers that announce none or grow when decoded.
  lib.easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.mostAnswerBytes));
  lib.easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode

  // libcurl does not copy the list, so it has to outlive easyPerform.
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(nullptr, HeaderListDeleter{&lib});
  auto addHeader = [&](const std::string& header) {
    // Appending returns the head of the list, mostly the same pointer as before. Without the
    // release, reset would free the list just extended.
    headers.reset(lib.slistAppend(headers.release(), header.c_str()));
  };
  addHeader("Accept: application/json, text/plain");
  if (request.method == "POST") {
    lib.easySetopt(handle, CURLOPT_POST, 1L);
    // libcurl keeps this pointer and copies nothing. The size is given apart because a view need
    // not end with a null.
    lib.easySetopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    lib.easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    addHeader("Content-Type: " + request.contentType);
    addHeader("Expect:");  // no 100-continue round trip for a small body
  }
  lib.easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode result = lib.easyPerform(handle);
  if (result != CURLE_OK) {
    // Pieces that came before the failure are dropped, so half an answer is not taken for a whole
    // one.
    exchange.status = 0;
    exchange.body.clear();
    // Tested first, because a stop by TakeBody comes back as a mere write error.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      exchange.failure = "the server's answer is larger than " +
                         std::to_string(request.mostAnswerBytes) + " bytes";
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
      exchange.failure = "called off";
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
      exchange.failure = "no answer within " + std::to_string(request.timeoutMs) + " ms";
    } else {
      exchange.failure = lib.easyStrerror(result);
    }
    return exchange;
  }
  // A 404 or a 500 gets here as well: for libcurl any complete answer is a success, and the
  // callers judge the status.
  lib.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.status);
  return exchange;
}
