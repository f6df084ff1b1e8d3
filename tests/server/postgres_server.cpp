/*
 * Starts one PostgreSQL server for the whole test program through a shell script and hands out
 * databases on it. Shared makes the server at the first call and keeps it in a static pointer,
 * whose destruction at exit stops it and removes its folder. The other methods build shell
 * commands around that folder and judge them by exit status.
 */
#include "tests/server/postgres_server.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "tests/support/child_process.h"

namespace {

std::string Quoted(const std::string& text) {
  // Inside single quotes the shell takes everything literally except the quote itself, which is
  // closed, escaped and reopened: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Script() { return std::string(SPINDROPPER_SOURCE_DIR) + "/tests/server/postgres.sh"; }

std::unique_ptr<PostgresServer>& Instance() {
  static std::unique_ptr<PostgresServer> instance;
  return instance;
}

}  // namespace

PostgresServer* PostgresServer::Shared(std::string* why) {
  // A failed start is remembered, so later tests get the same reason at once and do not try again.
  static std::string failure;
  if (Instance()) return Instance().get();
  if (!failure.empty()) {
    *why = failure;
    return nullptr;
  }
  if (RunCommand("ls /usr/lib/postgresql/*/bin/pg_ctl >/dev/null 2>&1").status != 0) {
    failure = "Debian's postgresql is not installed (make server installs it)";
    *why = failure;
    return nullptr;
  }
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the Xs.
  char folder[] = "/tmp/spindropper-pg-XXXXXX";
  if (!mkdtemp(folder)) {
    failure = "no folder for PostgreSQL";
    *why = failure;
    return nullptr;
  }
  std::unique_ptr<PostgresServer> server(new PostgresServer());
  server->folder_ = folder;
  if (!server->Start()) {
    failure = "PostgreSQL did not start; its log: " + server->folder_ + "/server.log";
    *why = failure;
    // With no folder name the destructor does nothing, so the log named in the message stays on
    // disk.
    server->folder_.clear();
    return nullptr;
  }
  Instance() = std::move(server);
  return Instance().get();
}

std::string PostgresServer::Run(const std::string& command, bool* ok) const {
  const CommandResult result = RunCommand(command + " 2>&1");
  *ok = result.status == 0;
  return result.output;
}

bool PostgresServer::Start() {
  bool ok = false;
  Run(Quoted(Script()) + " start " + Quoted(folder_) + " " + std::to_string(getpid()), &ok);
  return ok;
}

bool PostgresServer::Restart() {
  bool ok = false;
  Run(Quoted(Script()) + " restart " + Quoted(folder_), &ok);
  return ok;
}

bool PostgresServer::Kill() {
  bool ok = false;
  Run(Quoted(Script()) + " kill " + Quoted(folder_), &ok);
  return ok;
}

std::string PostgresServer::NewDatabase() {
  // The process id and a running number keep the names apart, within one program and between
  // several.
  const std::string name = "world_" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
  bool ok = false;
  Run("psql -q -h " + Quoted(folder_) + " -U spindropper -d postgres -c " +
          Quoted("CREATE DATABASE " + name),
      &ok);
  // A host that is a folder means the Unix socket in it. A failed command gives an empty string.
  return ok ? "postgresql:///" + name + "?host=" + folder_ + "&user=spindropper" : std::string();
}

PostgresServer::~PostgresServer() {
  if (folder_.empty()) return;
  bool ok = false;
  Run(Quoted(Script()) + " stop " + Quoted(folder_), &ok);
  std::error_code error;
  // The form with an error code does not throw on a failed removal, which would end the program
  // from a destructor.
  std::filesystem::remove_all(folder_, error);
}
