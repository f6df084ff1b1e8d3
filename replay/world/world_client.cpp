/*
 * Turns the calls of the world table's API into HTTP requests, runs them through Exchange and
 * hands the bodies to the parsers of world_api.h. The methods keep nothing between calls and read
 * only base_. A ticket, the table or a fetched text comes back as a value or an error, while a
 * sent replay is sorted into three outcomes that tell whether sending it again makes sense.
 */
#include "replay/world/world_client.h"

#include <string>
#include <utility>

namespace {

// "the server answered 500: REASON", or the transport's failure.
std::string WhatWentWrong(const HttpExchange& exchange) {
  if (!exchange.Answered()) return exchange.failure;
  const std::string reason = RefusalReason(exchange.body);
  return "the server answered " + std::to_string(exchange.status) +
         (reason.empty() ? std::string() : ": " + reason);
}

// A POST of the body to the URL.
HttpRequest Post(std::string url, std::string contentType, std::string_view body, int timeoutMs,
                 std::size_t mostAnswerBytes) {
  HttpRequest request;
  request.url = std::move(url);
  request.method = "POST";
  request.contentType = std::move(contentType);
  // Only a view is stored, so the text behind it has to live until Exchange returns.
  request.body = body;
  request.timeoutMs = timeoutMs;
  request.mostAnswerBytes = mostAnswerBytes;
  return request;
}

}  // namespace

WorldAnswer<WorldTicket> WorldClient::RequestTicket(WorldSeed seed, int timeoutMs) const {
  const std::string body = TicketRequestBody(seed);
  const HttpExchange exchange =
      Exchange(Post(TicketUrl(base_, seed), "application/json", body, timeoutMs, 16 * 1024));
  // Status 0, when no answer came, ends here too.
  if (exchange.status != 201 && exchange.status != 200)
    return {std::nullopt, WhatWentWrong(exchange)};
  return ParseTicketAnswer(exchange.body);
}

WorldClient::Sent WorldClient::SendReplay(std::string_view replay, int timeoutMs) const {
  const HttpExchange exchange =
      Exchange(Post(ReplaysUrl(base_), "text/plain; charset=utf-8", replay, timeoutMs, 64 * 1024));
  Sent sent;
  sent.retryAfterSeconds = exchange.retryAfterSeconds;
  const long status = exchange.status;
  if (status == 202 || status == 201 || status == 200) {
    const WorldAnswer<std::string> id = ParseStoredAnswer(exchange.body);
    sent.outcome = Sent::Outcome::kStored;
    // An answer whose id cannot be read still counts as stored: the replay has arrived, the id
    // stays empty and the reason tells why.
    sent.replayId = id.value.value_or("");
    sent.reason = id.error;
  } else if (status >= 400 && status < 500 && status != 408 && status != 429) {
    // 408 and 429 speak of the moment and not of the replay: a 404 is refused for good, a 429 goes
    // on to the last branch.
    sent.outcome = Sent::Outcome::kRefused;
    sent.reason = WhatWentWrong(exchange);
  } else {
    // No answer, a timeout, too many replays for now, or the server's own trouble: the replay
    // is as good as before and goes again.
    sent.outcome = Sent::Outcome::kFailed;
    sent.reason = exchange.Answered() || !exchange.failure.empty()
                      ? WhatWentWrong(exchange)
                      : std::string("the server answered ") + std::to_string(status);
  }
  return sent;
}

WorldAnswer<std::vector<WorldTableEntry>> WorldClient::FetchTable(bool today, int timeoutMs) const {
  HttpRequest request;
  request.url = TableUrl(base_, today);
  request.timeoutMs = timeoutMs;
  request.mostAnswerBytes = std::size_t(4) << 20;
  const HttpExchange exchange = Exchange(request);
  if (exchange.status != 200) return {std::nullopt, WhatWentWrong(exchange)};
  return ParseTableAnswer(exchange.body);
}

WorldAnswer<std::string> WorldClient::FetchText(const std::string& url, std::size_t mostBytes,
                                                int timeoutMs) const {
  HttpRequest request;
  request.url = url;
  request.timeoutMs = timeoutMs;
  request.mostAnswerBytes = mostBytes;
  // Not const, so that the body can be moved out below instead of copied.
  HttpExchange exchange = Exchange(request);
  if (exchange.status != 200) return {std::nullopt, WhatWentWrong(exchange)};
  return {std::move(exchange.body), {}};
}
