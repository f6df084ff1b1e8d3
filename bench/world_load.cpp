// spindropper-world-load: reads of the world table at a steady rate, and how long each took.
//
//   spindropper-world-load --server HOST:PORT --rate PER_SECOND --seconds S [--connections C]
//                          [--path /api/v1/table]
//
// wrk keeps each connection busy and sends its next request when the last answer came, so a
// slow answer also delays the requests behind it and is counted once. This load sends on a
// schedule instead: request k of connection c is due at start + (k * C + c) / rate, and its
// latency runs from the moment it was due, so the time a request waited behind a slow one is
// counted as the reader would feel it. Bounded by its time; 127.0.0.1 only.
//
// Prints the requests due and answered, the rate reached, and the latency's median, 90th, 99th
// and 99.9th percentiles and maximum in milliseconds.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  const std::size_t at = std::min(sorted.size() - 1, std::size_t(fraction * double(sorted.size())));
  return sorted[at];
}

}  // namespace

int main(int argc, char** argv) {
  std::string server;
  std::string path = "/api/v1/table";
  double rate = 5000;
  double seconds = 10;
  int connections = 32;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--server") server = argv[i + 1];
    if (option == "--path") path = argv[i + 1];
    if (option == "--rate") rate = std::atof(argv[i + 1]);
    if (option == "--seconds") seconds = std::atof(argv[i + 1]);
    if (option == "--connections") connections = std::atoi(argv[i + 1]);
  }
  const std::size_t colon = server.rfind(':');
  if (colon == std::string::npos || server.substr(0, colon) != "127.0.0.1" || rate <= 0 ||
      seconds <= 0 || seconds > 600 || connections < 1 || connections > 1024) {
    std::fputs(
        "usage: spindropper-world-load --server 127.0.0.1:PORT --rate PER_SECOND --seconds S "
        "[--connections C] [--path /api/v1/table]\n",
        stderr);
    return 2;
  }
  const int port = std::atoi(server.c_str() + colon + 1);
  const auto interval = std::chrono::duration<double>(double(connections) / rate);
  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(200);
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));

  std::mutex mutex;
  std::vector<double> latenciesMs;
  std::atomic<int64_t> due{0};
  std::atomic<int64_t> failed{0};
  std::vector<std::thread> threads;
  for (int connection = 0; connection < connections; ++connection) {
    threads.emplace_back([&, connection] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_read_timeout(10);
      std::vector<double> mine;
      for (int64_t k = 0;; ++k) {
        const Clock::time_point at =
            start + std::chrono::duration_cast<Clock::duration>(
                        interval * (double(k) + double(connection) / double(connections)));
        if (at >= end) break;
        std::this_thread::sleep_until(at);
        ++due;
        const httplib::Result result = client.Get(path);
        if (!result || result->status != 200) {
          ++failed;
          continue;
        }
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
      }
      std::lock_guard lock(mutex);
      latenciesMs.insert(latenciesMs.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(latenciesMs.begin(), latenciesMs.end());
  std::printf(
      "due %lld answered %zu failed %lld rate %.0f/s p50 %.2f p90 %.2f p99 %.2f p99.9 %.2f "
      "max %.2f ms\n",
      static_cast<long long>(due.load()), latenciesMs.size(), static_cast<long long>(failed.load()),
      double(latenciesMs.size()) / took, Percentile(latenciesMs, 0.5), Percentile(latenciesMs, 0.9),
      Percentile(latenciesMs, 0.99), Percentile(latenciesMs, 0.999),
      latenciesMs.empty() ? 0.0 : latenciesMs.back());
  return failed > 0 ? 1 : 0;
}
