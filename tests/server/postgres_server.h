#pragma once
// A PostgreSQL server of the test program's own (tests/server/postgres.sh), started at the first
// call and stopped when the program ends, with a fresh database for each test that asks. Where
// Debian's postgresql is not installed the tests that need it are skipped, unless
// SPINDROPPER_REQUIRE_POSTGRES is set (CI sets it), and then they fail.

#include <string>

class PostgresServer {
 public:
  // The server, started; nullptr when it cannot be, with the reason in `why`.
  static PostgresServer* Shared(std::string* why);

  // The URL of a new empty database.
  std::string NewDatabase();
  // A fast restart (every connection cut) and an immediate stop as a crash; Start after Kill.
  bool Restart();
  bool Kill();
  bool Start();

  const std::string& Folder() const { return folder_; }
  ~PostgresServer();

 private:
  PostgresServer() = default;
  std::string Run(const std::string& command, bool* ok) const;
  std::string folder_;
  int databases_ = 0;
};

// For a test: the shared server, or the test skipped (or failed, where PostgreSQL is required).
#define SPINDROPPER_POSTGRES_OR_SKIP(server)                                     \
  std::string postgresMissing_;                                                  \
  PostgresServer* server = PostgresServer::Shared(&postgresMissing_);            \
  if (!server) {                                                                 \
    if (std::getenv("SPINDROPPER_REQUIRE_POSTGRES")) FAIL() << postgresMissing_; \
    GTEST_SKIP() << postgresMissing_;                                            \
  }
