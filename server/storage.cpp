#include "server/storage.h"

#include "server/postgres_storage.h"
#include "server/sqlite_storage.h"

const char* ReplayStateName(ReplayState state) {
  switch (state) {
    case ReplayState::kQueued: return "queued";
    case ReplayState::kVerified: return "verified";
    case ReplayState::kRejected: return "rejected";
  }
  return "queued";
}

bool IsPostgresUrl(std::string_view database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::string WithoutPassword(const std::string& url) {
  std::string shown = url;
  // postgresql://user:PASSWORD@host/db
  if (const std::size_t scheme = shown.find("://"); scheme != std::string::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t at = shown.find('@', start);
    const std::size_t slash = shown.find('/', start);
    const std::size_t colon = shown.find(':', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash) &&
        colon != std::string::npos && colon < at) {
      shown = shown.substr(0, colon + 1) + "***" + shown.substr(at);
    }
  }
  // ...?password=PASSWORD&...
  for (std::size_t at = shown.find("password="); at != std::string::npos;
       at = shown.find("password=", at + 1)) {
    const std::size_t value = at + 9;
    const std::size_t end = std::min(shown.find('&', value), shown.size());
    shown.replace(value, end - value, "***");
  }
  return shown;
}

std::unique_ptr<Storage> OpenStorage(const std::string& database, int connections) {
  if (IsPostgresUrl(database)) return OpenPostgresStorage(database, connections);
  return OpenSqliteStorage(database, connections);
}
