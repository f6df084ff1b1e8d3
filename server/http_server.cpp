/*
 * Puts an Api behind a cpp-httplib server. The constructor sets limits, routes and error answers;
 * a routed request is copied into an ApiRequest, handed to Api::Handle on a pool thread, and the
 * ApiResponse copied back. The handlers share one State by reference. Bind has to succeed before
 * Serve, which blocks its thread until Stop is called from another.
 */
#include "server/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>

#include "server/tickets.h"

namespace {

// Connections waiting for a thread: the listen queue the kernel keeps before accept.
constexpr int kListenBacklog = 1024;

std::string PlainError(int status) {
  switch (status) {
    case 400: return "the request is malformed";
    case 404: return "there is nothing at this address";
    case 413: return "the request is larger than the server takes";
    case 414: return "the address is too long";
    default: return "the request could not be served";
  }
}

}  // namespace

// Lives on the heap behind state_, so the references the handlers capture stay valid for the
// server's life. `api` is only referred to and must outlive the server. `listening` is -1 until
// httplib has made a socket.
struct HttpServer::State {
  Api& api;
  HttpSettings settings;
  httplib::Server server;
  int listening = -1;
};

bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
  // The last colon parts host and port: "[::1]:8470" gives "::1" and 8470. A bare "::1:8470" is
  // refused, since its port cannot be told from the address. `host` and `port` may have been
  // overwritten even when the answer is false.
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;
  }
  const std::string number = text.substr(colon + 1);
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), port);
  return !host.empty() && error == std::errc() && end == number.data() + number.size() &&
         port >= 0 && port <= 65535;
}

HttpServer::HttpServer(Api& api, HttpSettings settings)
    : state_(new State{api, std::move(settings), {}, -1}) {
  State& state = *state_;
  httplib::Server& server = state.server;
  // A setting of zero or less still gives one thread.
  const int threads = std::max(state.settings.threads, 1);
  // httplib calls this when it starts listening, and owns and deletes the queue it gets.
  server.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
  server.set_payload_max_length(state.settings.maxBodyBytes);
  server.set_keep_alive_max_count(1000);
  // An idle connection holds its thread while kept alive, so this time limits how long a silent
  // client can occupy one.
  server.set_keep_alive_timeout(5);
  server.set_read_timeout(10);
  server.set_write_timeout(10);
  server.set_tcp_nodelay(true);
  // Runs before the socket is bound. It replaces httplib's own socket options, and is where the
  // descriptor is caught that Bind needs for its second listen.
  server.set_socket_options([&state](socket_t socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    state.listening = socket;
  });

  auto serve = [&state](const httplib::Request& request, httplib::Response& response) {
    ApiRequest asked;
    asked.method = request.method;
    asked.path = request.path;
    for (const auto& [name, value] : request.params) asked.query.emplace_back(name, value);
    asked.body = request.body;
    std::string forwarded;
    // The header may come more than once; ClientAddress reads a single comma-separated list, so
    // "a" and "b,c" are joined as "a,b,c".
    for (auto [at, end] = request.headers.equal_range("X-Forwarded-For"); at != end; ++at) {
      if (!forwarded.empty()) forwarded += ",";
      forwarded += at->second;
    }
    asked.clientAddress = ClientAddress(request.remote_addr, forwarded, state.settings.proxies);
    asked.nowMs = UnixNowMs();
    ApiResponse answer = state.api.Handle(asked);
    response.status = answer.status;
    for (auto& [name, value] : answer.headers) response.set_header(name, value);
    response.set_content(std::move(answer.body), answer.contentType);
  };
  const std::string apiPaths = "/api/.*";
  server.Get(apiPaths, serve)
      .Post(apiPaths, serve)
      .Put(apiPaths, serve)
      .Patch(apiPaths, serve)
      .Delete(apiPaths, serve);
  server.Get("/table", serve).Get("/healthz", serve).Get("/metrics", serve);

  if (!state.settings.webFolder.empty()) {
    server.set_mount_point("/", state.settings.webFolder.string(), {{"Cache-Control", "no-cache"}});
    // Browsers compile WebAssembly from a stream only under this type, and refuse module scripts
    // that do not come with a JavaScript one.
    server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    server.set_file_extension_and_mimetype_mapping("mjs", "text/javascript");
    server.set_file_extension_and_mimetype_mapping("DAT", "application/octet-stream");
  } else {
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/table");
    });
  }

  // An answer httplib gave itself (no route, too large, malformed) gets a body that says why.
  server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
    // httplib calls this for error statuses from the Api too; an answer that already has a body is
    // left as it is.
    if (!response.body.empty()) return;
    const std::string reason = PlainError(response.status);
    if (request.path.rfind("/api/", 0) == 0) {
      // Any status but 413 and 404 gets the code "malformed": a 414 does, with its own reason
      // beside it.
      const std::string code = response.status == 413   ? "too-large"
                               : response.status == 404 ? "not-found"
                                                        : "malformed";
      response.set_content("{\"error\":\"" + code + "\",\"reason\":\"" + reason + "\"}\n",
                           "application/json");
    } else {
      response.set_content(reason + "\n", "text/plain; charset=utf-8");
    }
  });
  // The exception's text stays out of the answer. The body set here also keeps the error handler
  // from putting another in its place.
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        response.status = 500;
        response.set_content("{\"error\":\"internal\",\"reason\":\"the server failed\"}\n",
                             "application/json");
      });
}

HttpServer::~HttpServer() { Stop(); }

int HttpServer::Bind(std::string* error) {
  State& state = *state_;
  int port = state.settings.port;
  // With port 0 the system picks one, and the return value is the only place the caller learns it.
  // `error` is written on failure and must not be null.
  if (port == 0) {
    port = state.server.bind_to_any_port(state.settings.host);
  } else if (!state.server.bind_to_port(state.settings.host, port)) {
    port = -1;
  }
  if (port < 0) {
    *error = "cannot listen on " + state.settings.host + ":" + std::to_string(state.settings.port) +
             ": " + std::strerror(errno);
    return -1;
  }
  // httplib listens with a short queue; a burst of connections waits here instead of failing.
  if (state.listening >= 0) listen(state.listening, kListenBacklog);
  return port;
}

void HttpServer::Serve() { state_->server.listen_after_bind(); }

// Does nothing when the server is not running, so the destructor may call it again after an
// explicit Stop. It does not wait for Serve to return: join that thread before the object is
// destroyed.
void HttpServer::Stop() {
  if (state_->server.is_running()) state_->server.stop();
}
