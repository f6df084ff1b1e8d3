#pragma once
// The API over HTTP, on cpp-httplib: a pool of threads, each serving one connection at a time
// (with keep-alive), the request size capped before a body is read, the client's address
// resolved through the trusted proxies, and the game's page (--web DIR) served from the same
// origin as the table.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "server/api.h"
#include "server/client_address.h"

struct HttpSettings {
  std::string host = "127.0.0.1";
  int port = 8470;                  // 0: a free port
  std::filesystem::path webFolder;  // empty: no page
  int threads = 256;
  std::size_t maxBodyBytes = std::size_t(2) << 20;
  TrustedProxies proxies;
};

class HttpServer {
 public:
  HttpServer(Api& api, HttpSettings settings);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the address; the port bound, or -1 with the reason.
  int Bind(std::string* error);
  // Serves until Stop.
  void Serve();
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// "127.0.0.1:8470" or "[::1]:8470" as host and port; false when it is neither.
bool ParseListenAddress(const std::string& text, std::string& host, int& port);
