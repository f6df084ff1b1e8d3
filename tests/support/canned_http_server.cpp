/*
 * Gives tests a small HTTP server on the loopback address, along with a port that accepts
 * connections but never answers and a port where nothing listens. The server runs on one thread of
 * its own, taking one connection at a time: it reads a request, records it, asks the test's
 * callback for an answer, sends that and closes the connection. The record is shared with the
 * test's thread and guarded by a mutex. Waits for the network last at most 50 ms, so that the stop
 * flag set by the destructor is soon seen.
 */
#include "tests/support/canned_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace {

// A socket listening on 127.0.0.1 at a port the system picks; -1 when it cannot.
int ListenOnLoopback(int& port) {
  // SOCK_CLOEXEC keeps the listener out of programs the tests start; an inherited copy would hold
  // the port open after it is closed here.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, and getsockname below reads back which it was, since
  // bind does not write it into `address`.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return -1;
  }
  port = ntohs(address.sin_port);
  return listener;
}

std::string ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

CannedHttpServer::CannedHttpServer(std::function<CannedAnswer(const CannedRequest&)> answer)
    : answer_(std::move(answer)) {
  int port = 0;
  listener_ = ListenOnLoopback(port);
  // Without a listener no thread starts and url_ is not set.
  if (listener_ < 0) return;
  url_ = "http://127.0.0.1:" + std::to_string(port);
  // The callback runs on this thread, so anything it shares with the test needs its own
  // protection.
  thread_ = std::thread([this] { Serve(); });
}

CannedHttpServer::~CannedHttpServer() {
  stopping_ = true;
  // The thread polls listener_, so it must have ended before the descriptor is closed. It is not
  // joinable when the constructor found no port.
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::vector<CannedRequest> CannedHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void CannedHttpServer::Serve() {
  while (!stopping_) {
    pollfd wanted{listener_, POLLIN, 0};
    if (::poll(&wanted, 1, 50) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void CannedHttpServer::Answer(int connection) {
  // The request: its head up to the empty line, then Content-Length bytes of body.
  std::string received;
  std::size_t headEnd = std::string::npos;
  std::size_t bodyBytes = 0;
  char buffer[4096];
  while (!stopping_) {
    // The 4 is the length of the empty line's "\r\n\r\n": a head of 60 bytes with a body of 10 is
    // complete at 74 bytes.
    if (headEnd != std::string::npos && received.size() >= headEnd + 4 + bodyBytes) break;
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, 50) <= 0) continue;
    const ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got <= 0) return;
    received.append(buffer, std::size_t(got));
    if (headEnd == std::string::npos &&
        (headEnd = received.find("\r\n\r\n")) != std::string::npos) {
      std::string head = received.substr(0, headEnd);
      // Header names may come in any case. Only this copy is lowered; the target and body are cut
      // from `received` and keep theirs.
      for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
      const std::size_t length = head.find("content-length:");
      // 15 is the length of "content-length:"; stoul skips the space after it and stops at the
      // line end. Without the header the body counts as empty.
      if (length != std::string::npos) bodyBytes = std::stoul(head.substr(length + 15));
    }
  }
  if (headEnd == std::string::npos) return;
  CannedRequest request;
  const std::size_t space = received.find(' ');
  const std::size_t secondSpace = received.find(' ', space + 1);
  request.method = received.substr(0, space);
  // In "POST /runs HTTP/1.1" the spaces are at 4 and 10, so the target is the 5 characters from 5
  // on: "/runs".
  request.target = received.substr(space + 1, secondSpace - space - 1);
  request.body = received.substr(headEnd + 4, bodyBytes);
  {
    // The request is recorded before any answer goes out, so a client that has its reply will find
    // it in Requests(). The lock ends before the callback runs, which may therefore call
    // Requests() itself.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  const CannedAnswer answer = answer_(request);
  // The connection stays open without a byte until the server is destroyed, and no other
  // connection is served meanwhile.
  if (answer.silent) {
    while (!stopping_) ::poll(nullptr, 0, 50);
    return;
  }
  std::string reply =
      "HTTP/1.1 " + std::to_string(answer.status) + " " + ReasonPhrase(answer.status) +
      "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n";
  for (const std::string& header : answer.headers) reply += header + "\r\n";
  reply += "\r\n" + answer.body;
  std::size_t sent = 0;
  while (sent < reply.size()) {
    // send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a client that has
    // gone away into an error instead of a SIGPIPE.
    const ssize_t wrote =
        ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return;
    sent += std::size_t(wrote);
  }
}

SilentPort::SilentPort() {
  int port = 0;
  // The system completes connections to a listening socket by itself, so a client gets through and
  // then waits for an answer, as nothing here calls accept.
  listener_ = ListenOnLoopback(port);
  if (listener_ >= 0) url_ = "http://127.0.0.1:" + std::to_string(port);
}

SilentPort::~SilentPort() {
  if (listener_ >= 0) ::close(listener_);
}

std::string ClosedPortUrl() {
  int port = 0;
  const int listener = ListenOnLoopback(port);
  if (listener < 0) return "http://127.0.0.1:9";
  ::close(listener);  // the port was free a moment ago, and nothing listens on it now
  return "http://127.0.0.1:" + std::to_string(port);
}
