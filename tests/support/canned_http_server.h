#pragma once
// A web server of a test's own on 127.0.0.1 (a port the system picks) that answers every request
// with what the test hands it: for the players' side of the world table, the answers a real
// server never gives on purpose (broken JSON, an answer too large, a 503 with Retry-After, no
// answer at all). It keeps every request it was sent.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CannedRequest {
  std::string method;  // "GET", "POST"
  std::string target;  // "/api/v1/runs?seed=today"
  std::string body;
};

struct CannedAnswer {
  int status = 200;
  std::string body;
  std::vector<std::string> headers;  // "Retry-After: 7"
  bool silent = false;               // read the request and never answer (until the server stops)
};

class CannedHttpServer {
 public:
  explicit CannedHttpServer(std::function<CannedAnswer(const CannedRequest&)> answer);
  ~CannedHttpServer();
  CannedHttpServer(const CannedHttpServer&) = delete;
  CannedHttpServer& operator=(const CannedHttpServer&) = delete;

  // "http://127.0.0.1:PORT"; empty when the server could not start.
  const std::string& Url() const { return url_; }
  std::vector<CannedRequest> Requests() const;

 private:
  void Serve();
  void Answer(int connection);

  std::function<CannedAnswer(const CannedRequest&)> answer_;
  int listener_ = -1;
  std::string url_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<CannedRequest> requests_;
  std::thread thread_;
};

// A port on 127.0.0.1 that takes connections into its queue and never reads or answers them, as a
// server that hangs does: "http://127.0.0.1:PORT".
class SilentPort {
 public:
  SilentPort();
  ~SilentPort();
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  const std::string& Url() const { return url_; }

 private:
  int listener_ = -1;
  std::string url_;
};

// A port of 127.0.0.1 on which nothing listens: connections are refused.
std::string ClosedPortUrl();
