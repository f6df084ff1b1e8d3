#include "server/sqlite_storage.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>

#include "server/connection_pool.h"
#include "server/schema.h"
#include "server/sql_statements.h"

namespace {

constexpr int kBusyTimeoutMs = 10'000;

class SqliteError : public StorageError {
 public:
  SqliteError(sqlite3* db, const std::string& what)
      : StorageError("SQLite: " + what + ": " + (db ? sqlite3_errmsg(db) : "no database")) {}
};

// A prepared statement, reset after every use.
class Statement {
 public:
  Statement(sqlite3* db, const char* text) : db_(db) {
    if (sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) !=
        SQLITE_OK) {
      throw SqliteError(db, "cannot prepare a statement");
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  Statement& Bind(int index, std::string_view text) {
    Check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
  }
  Statement& BindBlob(int index, const void* bytes, std::size_t size) {
    // A zero-length blob is still a blob, not NULL.
    Check(sqlite3_bind_blob64(statement_, index, size ? bytes : "", size, SQLITE_TRANSIENT));
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw SqliteError(db_, "a statement failed");
  }
  int64_t Integer(int column) { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_blob(statement_, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(statement_, column)))
                : std::string();
  }
  bool IsNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  int Changes() { return sqlite3_changes(db_); }
  void Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) throw SqliteError(db_, "cannot bind a value");
  }
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Resets the statement however the use ends.
class Use {
 public:
  explicit Use(Statement& statement) : statement_(statement) {}
  ~Use() { statement_.Reset(); }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  Statement* operator->() { return &statement_; }

 private:
  Statement& statement_;
};

class Connection {
 public:
  explicit Connection(const std::filesystem::path& file) {
    const int opened =
        sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
      const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
      sqlite3_close(db_);
      throw StorageError("SQLite: cannot open " + file.string() + ": " + reason);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
  }
  ~Connection() {
    statements_.clear();
    begin_.reset();
    commit_.reset();
    rollback_.reset();
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The fixed settings and DDL, never a value from outside.
  void Execute(const char* text) {
    char* message = nullptr;
    if (sqlite3_exec(db_, text, nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string reason = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw StorageError(std::string("SQLite: ") + reason);
    }
  }

  void Prepare() {
    for (const sql::Statement* statement : sql::kAll) {
      statements_.emplace(statement->name, std::make_unique<Statement>(db_, statement->sqlite));
    }
    begin_ = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
    commit_ = std::make_unique<Statement>(db_, "COMMIT");
    rollback_ = std::make_unique<Statement>(db_, "ROLLBACK");
  }

  Statement& operator[](const sql::Statement& statement) { return *statements_.at(statement.name); }

  // A write transaction: the database's write lock is taken at its start, so that two writers
  // never deadlock upgrading a read.
  void Begin() {
    Use use(*begin_);
    use->Step();
  }
  void Commit() {
    Use use(*commit_);
    use->Step();
  }
  void Rollback() {
    if (sqlite3_get_autocommit(db_)) return;
    Use use(*rollback_);
    try {
      use->Step();
    } catch (const StorageError&) {
    }
  }

  sqlite3* Db() { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, std::unique_ptr<Statement>> statements_;
  std::unique_ptr<Statement> begin_, commit_, rollback_;
};

// A write transaction that is rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& connection) : connection_(connection) { connection_.Begin(); }
  ~Transaction() {
    if (!done_) connection_.Rollback();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    connection_.Commit();
    done_ = true;
  }

 private:
  Connection& connection_;
  bool done_ = false;
};

ReplayState StateOfName(const std::string& name) {
  if (name == "verified") return ReplayState::kVerified;
  if (name == "rejected") return ReplayState::kRejected;
  return ReplayState::kQueued;
}

void Migrate(Connection& connection) {
  connection.Execute(
      "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, "
      "what TEXT NOT NULL, applied_ms INTEGER NOT NULL)");
  Statement current(connection.Db(), "SELECT coalesce(max(version), 0) FROM schema_version");
  Statement record(connection.Db(),
                   "INSERT INTO schema_version (version, what, applied_ms) "
                   "VALUES (?1, ?2, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))");
  connection.Execute("BEGIN IMMEDIATE");
  try {
    current.Step();
    const int64_t version = current.Integer(0);
    current.Reset();
    RefuseNewerSchema(version);
    for (const Migration& migration : Migrations()) {
      if (migration.version <= version) continue;
      connection.Execute(migration.sqlite);
      record.Bind(1, int64_t(migration.version)).Bind(2, std::string_view(migration.what));
      record.Step();
      record.Reset();
    }
    connection.Execute("COMMIT");
  } catch (...) {
    connection.Execute("ROLLBACK");
    throw;
  }
}

class SqliteStorage final : public Storage {
 public:
  SqliteStorage(const std::filesystem::path& file, int connections)
      : file_(file), pool_([file] { return Open(file); }, std::size_t(std::max(connections, 1))) {
    Connection first(file);
    first.Execute("PRAGMA journal_mode = WAL");
    Migrate(first);
  }

  std::string Describe() const override { return "SQLite " + file_.string(); }

  Stored StoreReplay(const NewReplay& replay) override {
    auto connection = pool_.Borrow();
    Transaction transaction(*connection);
    {
      Use store((*connection)[sql::kStoreReplay]);
      store->Bind(1, replay.id)
          .Bind(2, replay.digest)
          .BindBlob(3, replay.text.data(), replay.text.size())
          .Bind(4, replay.ticketId)
          .Bind(5, int64_t(replay.seed))
          .Bind(6, replay.day)
          .Bind(7, replay.issuedMs)
          .Bind(8, replay.receivedMs);
      if (store->Step()) {
        std::string id = store->Text(0);
        while (store->Step()) {
        }
        transaction.Commit();
        return Stored{std::move(id), true};
      }
    }
    Use known((*connection)[sql::kReplayOfDigest]);
    known->Bind(1, replay.digest);
    std::string id = known->Step() ? known->Text(0) : std::string();
    transaction.Commit();
    return Stored{std::move(id), false};
  }

  std::optional<ReplayRecord> FindReplay(std::string_view id) override {
    auto connection = pool_.Borrow();
    ReplayRecord record;
    int64_t sequence = 0;
    {
      Use find((*connection)[sql::kFindReplay]);
      find->Bind(1, id);
      if (!find->Step()) return std::nullopt;
      sequence = find->Integer(0);
      record.id = std::string(id);
      record.state = StateOfName(find->Text(1));
      record.reason = find->Text(2);
      record.receivedMs = find->Integer(3);
    }
    Use entries((*connection)[sql::kEntriesOfReplay]);
    entries->Bind(1, sequence);
    while (entries->Step()) {
      StoredEntry entry;
      entry.ordinal = int(entries->Integer(0));
      entry.place = int(entries->Integer(1));
      entry.name = entries->Text(2);
      entry.time = entries->Text(3);
      entry.playedMs = entries->Integer(4);
      entry.enteredBy = entries->Text(5);
      record.entries.push_back(std::move(entry));
    }
    return record;
  }

  std::optional<std::string> ReplayText(std::string_view id) override {
    auto connection = pool_.Borrow();
    Use text((*connection)[sql::kReplayText]);
    text->Bind(1, id);
    if (!text->Step()) return std::nullopt;
    return text->Text(0);
  }

  std::optional<Job> TakeJob(std::string_view worker, int64_t nowMs, int64_t leaseMs) override {
    auto connection = pool_.Borrow();
    Transaction transaction(*connection);
    std::optional<Job> job;
    {
      Use take((*connection)[sql::kTakeJob]);
      take->Bind(1, worker).Bind(2, nowMs + leaseMs).Bind(3, nowMs);
      if (take->Step()) {
        job.emplace();
        job->sequence = take->Integer(0);
        job->id = take->Text(1);
        job->text = take->Text(2);
        job->ticketId = take->Text(3);
        job->seed = uint32_t(take->Integer(4));
        job->day = take->Text(5);
        job->issuedMs = take->Integer(6);
        job->attempts = int(take->Integer(7));
        while (take->Step()) {
        }
      }
    }
    transaction.Commit();
    return job;
  }

  bool RenewLease(const Job& job, std::string_view worker, int64_t untilMs) override {
    auto connection = pool_.Borrow();
    Use renew((*connection)[sql::kRenewLease]);
    renew->Bind(1, job.sequence).Bind(2, worker).Bind(3, untilMs);
    renew->Step();
    return renew->Changes() == 1;
  }

  void ReleaseJob(const Job& job, std::string_view worker) override {
    auto connection = pool_.Borrow();
    Use release((*connection)[sql::kReleaseJob]);
    release->Bind(1, job.sequence).Bind(2, worker);
    release->Step();
  }

  bool FinishJob(const Job& job, std::string_view worker, const Verdict& verdict) override {
    auto connection = pool_.Borrow();
    Transaction transaction(*connection);
    {
      Use finish((*connection)[sql::kFinishJob]);
      finish->Bind(1, job.sequence)
          .Bind(2, worker)
          .Bind(3, std::string_view(verdict.verified ? "verified" : "rejected"))
          .Bind(4, verdict.reason)
          .Bind(5, verdict.finishedMs)
          .Bind(6, verdict.cpuMs);
      finish->Step();
      if (finish->Changes() != 1) return false;
    }
    bool anyCounted = false;
    for (const EntryToStore& entry :
         verdict.verified ? verdict.entries : std::vector<EntryToStore>{}) {
      for (int64_t counted : {1, 0}) {
        Use store((*connection)[sql::kStoreEntry]);
        store->Bind(1, job.sequence)
            .Bind(2, int64_t(entry.ordinal))
            .Bind(3, job.ticketId)
            .Bind(4, counted)
            .Bind(5, job.day)
            .Bind(6, int64_t(entry.place))
            .Bind(7, entry.name)
            .BindBlob(8, entry.nameBytes.data(), entry.nameBytes.size())
            .Bind(9, int64_t(entry.hours))
            .Bind(10, int64_t(entry.minutes))
            .Bind(11, int64_t(entry.seconds))
            .Bind(12, int64_t(entry.rankingKey))
            .Bind(13, entry.time)
            .Bind(14, entry.playedMs);
        const bool stored = store->Step();
        while (stored && store->Step()) {
        }
        if (stored) {
          anyCounted = anyCounted || counted == 1;
          break;
        }
      }
    }
    if (anyCounted) {
      Use raise((*connection)[sql::kRaiseTableVersion]);
      raise->Step();
    }
    transaction.Commit();
    return true;
  }

  int64_t TableVersion() override {
    auto connection = pool_.Borrow();
    Use version((*connection)[sql::kTableVersion]);
    return version->Step() ? version->Integer(0) : 0;
  }

  std::vector<TableRow> Table(const std::string& day, int limit) override {
    auto connection = pool_.Borrow();
    Use table((*connection)[day.empty() ? sql::kTable : sql::kTableOfDay]);
    if (day.empty()) {
      table->Bind(1, int64_t(limit));
    } else {
      table->Bind(1, day).Bind(2, int64_t(limit));
    }
    std::vector<TableRow> rows;
    while (table->Step()) {
      TableRow row;
      row.rank = int(rows.size()) + 1;
      row.name = table->Text(0);
      row.time = table->Text(1);
      row.playedMs = table->Integer(2);
      row.replayId = table->Text(3);
      rows.push_back(std::move(row));
    }
    return rows;
  }

  int64_t CountSubmission(std::string_view address, int64_t windowStartMs) override {
    auto connection = pool_.Borrow();
    Transaction transaction(*connection);
    int64_t count = 0;
    {
      Use counting((*connection)[sql::kCountSubmission]);
      counting->Bind(1, address).Bind(2, windowStartMs);
      if (counting->Step()) count = counting->Integer(0);
      while (counting->Step()) {
      }
    }
    if (ForgetNow(windowStartMs)) {
      Use forget((*connection)[sql::kForgetSubmissions]);
      forget->Bind(1, windowStartMs - 60'000);
      forget->Step();
    }
    transaction.Commit();
    return count;
  }

  StoreCounts Counts() override {
    auto connection = pool_.Borrow();
    StoreCounts counts;
    {
      Use replays((*connection)[sql::kCountReplays]);
      while (replays->Step()) {
        const std::string state = replays->Text(0);
        (state == "verified"   ? counts.verified
         : state == "rejected" ? counts.rejected
                               : counts.queued) = replays->Integer(1);
      }
    }
    Use entries((*connection)[sql::kCountEntries]);
    if (entries->Step()) counts.entries = entries->Integer(0);
    return counts;
  }

  void Ping() override {
    auto connection = pool_.Borrow();
    Use ping((*connection)[sql::kPing]);
    ping->Step();
  }

 private:
  static std::unique_ptr<Connection> Open(const std::filesystem::path& file) {
    auto connection = std::make_unique<Connection>(file);
    connection->Execute("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
    connection->Prepare();
    return connection;
  }

  // Minutes gone by are forgotten once a minute at most.
  bool ForgetNow(int64_t windowStartMs) {
    std::lock_guard lock(forgetMutex_);
    if (windowStartMs <= lastForgetMs_) return false;
    lastForgetMs_ = windowStartMs;
    return true;
  }

  std::filesystem::path file_;
  ConnectionPool<Connection> pool_;
  std::mutex forgetMutex_;
  int64_t lastForgetMs_ = 0;
};

}  // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::filesystem::path& file, int connections) {
  return std::make_unique<SqliteStorage>(file, connections);
}
