/*
 * Implements Storage on PostgreSQL through libpqxx. Apart from Describe, each operation passes a
 * lambda to Run, which lends it a pooled connection, repeats it when the connection is lost and
 * turns libpqxx failures into StorageError. A lambda may therefore run more than once: it opens
 * its own transaction and builds its result afresh. The constructor migrates the schema before
 * anything else can use the store. Result columns are read by position, so a statement's column
 * order and the indexes here must change together.
 */
#include "server/postgres_storage.h"

#include <chrono>
#include <mutex>
#include <pqxx/pqxx>
#include <thread>
#include <type_traits>

#include "server/connection_pool.h"
#include "server/schema.h"
#include "server/sql_statements.h"

namespace {

// How long a request is tried again on new connections while the database does not answer.
constexpr int kAttempts = 4;
// Doubled after each failure: four attempts are parted by 150, 300 and 600 ms, 1.05 s in all
// besides the time the attempts take.
constexpr std::chrono::milliseconds kFirstPause{150};

// Any instance that migrates holds this lock meanwhile, so that instances started together apply
// each migration once.
constexpr int64_t kMigrationLock = 8'470'001;

// Prepared statements belong to a single connection, so each one the pool makes is given the whole
// list. A statement that is not in sql::kAll cannot be run by its name.
std::unique_ptr<pqxx::connection> Connect(const std::string& url) {
  auto connection = std::make_unique<pqxx::connection>(url);
  for (const sql::Statement* statement : sql::kAll) {
    connection->prepare(statement->name, statement->postgresql);
  }
  return connection;
}

// Whether the error is the database going away (or not there yet) rather than the statement.
bool IsConnectionLost(const pqxx::sql_error& error) {
  // The first two characters of an SQLSTATE are its class: 08 is a connection failure, 57 an
  // operator's intervention such as 57P01, a server shutting down. Run tries again for these and
  // reports the others at once.
  const std::string& state = error.sqlstate();
  return state.rfind("08", 0) == 0 || state.rfind("57", 0) == 0;
}

// Any other name, not just the one for queued, reads as kQueued.
ReplayState StateOfName(const std::string& name) {
  if (name == "verified") return ReplayState::kVerified;
  if (name == "rejected") return ReplayState::kRejected;
  return ReplayState::kQueued;
}

// Decodes a bytea column to its raw bytes; read as a plain string it would be the escaped text
// PostgreSQL sends.
std::string Bytes(const pqxx::field& field) { return pqxx::binarystring(field).str(); }

void Migrate(pqxx::connection& connection) {
  pqxx::work transaction(connection);
  // Has to come before the version is read: an instance that waited here then sees what the first
  // one committed and skips those migrations. The lock goes by itself when the transaction ends,
  // also on failure.
  transaction.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
  transaction.exec(
      "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, "
      "what TEXT NOT NULL, applied_ms BIGINT NOT NULL)");
  // An empty table gives 0, so a new database gets every migration numbered from 1.
  const int64_t version =
      transaction.exec("SELECT coalesce(max(version), 0) FROM schema_version")[0][0].as<int64_t>();
  RefuseNewerSchema(version);
  for (const Migration& migration : Migrations()) {
    if (migration.version <= version) continue;
    // PostgreSQL runs schema changes inside transactions, so the migrations and their version rows
    // take effect together or not at all.
    transaction.exec(migration.postgresql);
    transaction.exec_params(
        "INSERT INTO schema_version (version, what, applied_ms) "
        "VALUES ($1, $2, (extract(epoch FROM clock_timestamp()) * 1000)::bigint)",
        migration.version, std::string(migration.what));
  }
  transaction.commit();
}

class PostgresStorage final : public Storage {
 public:
  // At least one connection is allowed, because Borrow on a pool of size zero would wait forever.
  // The pool connects only when borrowed from, so the first connection is made by the migration;
  // if that fails, the constructor throws.
  PostgresStorage(const std::string& url, int connections)
      : url_(url), pool_([url] { return Connect(url); }, std::size_t(std::max(connections, 1))) {
    Run([](pqxx::connection& connection) {
      Migrate(connection);
      return 0;
    });
  }

  std::string Describe() const override { return "PostgreSQL " + WithoutPassword(url_); }

  Stored StoreReplay(const NewReplay& replay) override {
    // Tried again after a lost connection as it stands: the digest makes a second store of the
    // same replay give the first one's id (with `stored` false, though this call stored it).
    return Run([&](pqxx::connection& connection) {
      pqxx::work transaction(connection);
      // A row comes back only when the replay was new. The seed is widened to 64 signed bits, as
      // PostgreSQL has no unsigned integers; TakeJob narrows it again.
      pqxx::result stored = transaction.exec_prepared(
          sql::kStoreReplay.name, replay.id, replay.digest, pqxx::binarystring(replay.text),
          replay.ticketId, int64_t(replay.seed), replay.day, replay.issuedMs, replay.receivedMs);
      Stored result;
      if (!stored.empty()) {
        result = Stored{stored[0][0].as<std::string>(), true};
      } else {
        // No row means the digest is known, so the id handed back is the earlier replay's and
        // `stored` stays false.
        pqxx::result known = transaction.exec_prepared(sql::kReplayOfDigest.name, replay.digest);
        if (!known.empty()) result.id = known[0][0].as<std::string>();
      }
      transaction.commit();
      return result;
    });
  }

  std::optional<ReplayRecord> FindReplay(std::string_view id) override {
    return Run([&](pqxx::connection& connection) -> std::optional<ReplayRecord> {
      pqxx::read_transaction transaction(connection);
      const pqxx::result found = transaction.exec_prepared(sql::kFindReplay.name, std::string(id));
      if (found.empty()) return std::nullopt;
      ReplayRecord record;
      record.id = std::string(id);
      record.state = StateOfName(found[0][1].as<std::string>());
      record.reason = found[0][2].as<std::string>();
      record.receivedMs = found[0][3].as<int64_t>();
      // Column 0 is the replay's internal number, by which its entries are looked up, not the id
      // the caller gave.
      const pqxx::result entries =
          transaction.exec_prepared(sql::kEntriesOfReplay.name, found[0][0].as<int64_t>());
      for (const pqxx::row& row : entries) {
        StoredEntry entry;
        entry.ordinal = row[0].as<int>();
        entry.place = row[1].as<int>();
        entry.name = row[2].as<std::string>();
        entry.time = row[3].as<std::string>();
        entry.playedMs = row[4].as<int64_t>();
        // A null becomes an empty string, so callers cannot tell the two apart.
        entry.enteredBy = row[5].is_null() ? std::string() : row[5].as<std::string>();
        record.entries.push_back(std::move(entry));
      }
      return record;
    });
  }

  std::optional<std::string> ReplayText(std::string_view id) override {
    return Run([&](pqxx::connection& connection) -> std::optional<std::string> {
      pqxx::read_transaction transaction(connection);
      const pqxx::result text = transaction.exec_prepared(sql::kReplayText.name, std::string(id));
      if (text.empty()) return std::nullopt;
      return Bytes(text[0][0]);
    });
  }

  std::optional<Job> TakeJob(std::string_view worker, int64_t nowMs, int64_t leaseMs) override {
    return Run([&](pqxx::connection& connection) -> std::optional<Job> {
      pqxx::work transaction(connection);
      // The second parameter is when the lease ends: with nowMs 1000 and leaseMs 500 it is 1500.
      const pqxx::result taken = transaction.exec_prepared(sql::kTakeJob.name, std::string(worker),
                                                           nowMs + leaseMs, nowMs);
      // Committed before the job is returned, so that no worker starts on a job whose claim could
      // still be rolled back.
      transaction.commit();
      if (taken.empty()) return std::nullopt;
      const pqxx::row row = taken[0];
      Job job;
      job.sequence = row[0].as<int64_t>();
      job.id = row[1].as<std::string>();
      job.text = Bytes(row[2]);
      job.ticketId = row[3].as<std::string>();
      job.seed = uint32_t(row[4].as<int64_t>());
      job.day = row[5].as<std::string>();
      job.issuedMs = row[6].as<int64_t>();
      job.attempts = row[7].as<int>();
      return job;
    });
  }

  bool RenewLease(const Job& job, std::string_view worker, int64_t untilMs) override {
    return Run([&](pqxx::connection& connection) {
      pqxx::work transaction(connection);
      const pqxx::result renewed = transaction.exec_prepared(sql::kRenewLease.name, job.sequence,
                                                             std::string(worker), untilMs);
      transaction.commit();
      // No changed row means that no job matched this sequence and worker, and the caller must not
      // count on the lease.
      return renewed.affected_rows() == 1;
    });
  }

  void ReleaseJob(const Job& job, std::string_view worker) override {
    Run([&](pqxx::connection& connection) {
      pqxx::work transaction(connection);
      // The number of changed rows is not looked at: releasing a job that no longer matches is no
      // error.
      transaction.exec_prepared(sql::kReleaseJob.name, job.sequence, std::string(worker));
      transaction.commit();
      return 0;
    });
  }

  bool FinishJob(const Job& job, std::string_view worker, const Verdict& verdict) override {
    return Run([&](pqxx::connection& connection) {
      pqxx::work transaction(connection);
      const pqxx::result finished =
          transaction.exec_prepared(sql::kFinishJob.name, job.sequence, std::string(worker),
                                    std::string(verdict.verified ? "verified" : "rejected"),
                                    verdict.reason, verdict.finishedMs, verdict.cpuMs);
      // Returning here drops the transaction without a commit, so a worker whose job did not match
      // leaves no verdict and no entries.
      if (finished.affected_rows() != 1) return false;
      bool anyCounted = false;
      if (verdict.verified) {
        for (const EntryToStore& entry : verdict.entries) {
          const std::string nameBytes(entry.nameBytes.begin(), entry.nameBytes.end());
          // Tried as a counted entry first, and when that stores no row, again as an uncounted
          // one. If neither stores a row, the entry is passed over and the job still finishes.
          for (int counted : {1, 0}) {
            const pqxx::result stored = transaction.exec_prepared(
                sql::kStoreEntry.name, job.sequence, entry.ordinal, job.ticketId, counted == 1,
                job.day, entry.place, entry.name, pqxx::binarystring(nameBytes), entry.hours,
                entry.minutes, entry.seconds, entry.rankingKey, entry.time, entry.playedMs);
            if (!stored.empty()) {
              anyCounted = anyCounted || counted == 1;
              break;
            }
          }
        }
      }
      // Raised at most once a job, however many entries counted, and not at all when none did. In
      // the same transaction as the entries, so the new version is not visible before the rows it
      // stands for.
      if (anyCounted) transaction.exec_prepared(sql::kRaiseTableVersion.name);
      transaction.commit();
      return true;
    });
  }

  std::vector<TableRow> Table(const std::string& day, int limit) override {
    return Run([&](pqxx::connection& connection) {
      pqxx::read_transaction transaction(connection);
      // An empty day asks for the whole table. The two statements take different parameters, the
      // limit being first in one and second in the other.
      const pqxx::result table = day.empty()
                                     ? transaction.exec_prepared(sql::kTable.name, limit)
                                     : transaction.exec_prepared(sql::kTableOfDay.name, day, limit);
      std::vector<TableRow> rows;
      rows.reserve(table.size());
      for (const pqxx::row& found : table) {
        TableRow row;
        // Ranks are positions in the result, from 1, so they rest on the statement's order, and
        // equal times still get different ranks.
        row.rank = int(rows.size()) + 1;
        row.name = found[0].as<std::string>();
        row.time = found[1].as<std::string>();
        row.playedMs = found[2].as<int64_t>();
        row.replayId = found[3].as<std::string>();
        rows.push_back(std::move(row));
      }
      return rows;
    });
  }

  int64_t TableVersion() override {
    return Run([&](pqxx::connection& connection) {
      // A single read needs no transaction block, so it runs by itself and saves the begin and
      // commit.
      pqxx::nontransaction transaction(connection);
      const pqxx::result version = transaction.exec_prepared(sql::kTableVersion.name);
      return version.empty() ? int64_t(0) : version[0][0].as<int64_t>();
    });
  }

  int64_t CountSubmission(std::string_view address, int64_t windowStartMs) override {
    return Run([&](pqxx::connection& connection) {
      pqxx::work transaction(connection);
      // The first row is read unchecked, so the statement must return the count each time. If the
      // connection is lost before the commit, the count is rolled back and the retry does not add
      // a second one.
      const int64_t count =
          transaction
              .exec_prepared(sql::kCountSubmission.name, std::string(address), windowStartMs)[0][0]
              .as<int64_t>();
      // The cleanup rides along with the first submission of each new window. Its bound lies a
      // minute back: a window starting at 600,000 passes 540,000.
      if (ForgetNow(windowStartMs)) {
        transaction.exec_prepared(sql::kForgetSubmissions.name, windowStartMs - 60'000);
      }
      transaction.commit();
      return count;
    });
  }

  StoreCounts Counts() override {
    return Run([&](pqxx::connection& connection) {
      pqxx::read_transaction transaction(connection);
      StoreCounts counts;
      for (const pqxx::row& row : transaction.exec_prepared(sql::kCountReplays.name)) {
        // States other than verified and rejected land in `queued`. The value is assigned, not
        // added, so the statement has to give one row per state.
        const std::string state = row[0].as<std::string>();
        (state == "verified"   ? counts.verified
         : state == "rejected" ? counts.rejected
                               : counts.queued) = row[1].as<int64_t>();
      }
      counts.entries = transaction.exec_prepared(sql::kCountEntries.name)[0][0].as<int64_t>();
      return counts;
    });
  }

  void Ping() override {
    // Goes through Run like the rest, so a database that is down is reported only after the
    // retries and their pauses.
    Run([&](pqxx::connection& connection) {
      pqxx::nontransaction transaction(connection);
      transaction.exec_prepared(sql::kPing.name);
      return 0;
    });
  }

 private:
  // Runs the work on a borrowed connection; one that broke is dropped, and the work tried again
  // on a new one a few times over a second or so.
  template <typename Work>
  std::invoke_result_t<Work&, pqxx::connection&> Run(Work work) {
    std::chrono::milliseconds pause = kFirstPause;
    // Left only by a return or a throw; falling out of the try block means the connection was lost
    // and `lost` says how.
    for (int attempt = 1;; ++attempt) {
      std::string lost;
      try {
        // Inside the outer try, because making a connection can itself fail; there is then nothing
        // to mark as broken. The borrowed connection returns to the pool when this block ends,
        // before the pause, so a sleeping thread does not keep others waiting for its place.
        auto connection = pool_.Borrow();
        try {
          // The work's transaction is closed before any handler below runs, and so before the
          // connection is given back or dropped.
          return work(*connection);
        } catch (const pqxx::broken_connection& error) {
          connection.Broken();
          lost = error.what();
        } catch (const pqxx::in_doubt_error& error) {
          // Not tried again: the commit may have taken effect, and a repeat could, for one, count
          // a submission twice.
          connection.Broken();
          throw StorageError(std::string("PostgreSQL: a commit's outcome is unknown: ") +
                             error.what());
        } catch (const pqxx::sql_error& error) {
          // The statement was at fault, not the connection. The transaction has been rolled back,
          // so the connection goes back to the pool for further use.
          if (!IsConnectionLost(error))
            throw StorageError(std::string("PostgreSQL: ") + error.what());
          connection.Broken();
          lost = error.what();
        }
      } catch (const pqxx::broken_connection& error) {
        lost = error.what();  // no new connection could be made
      } catch (const pqxx::failure& error) {
        // Takes what is left, such as a failure while a new connection is being set up.
        // broken_connection derives from pqxx::failure, so this handler has to come after the one
        // for it.
        throw StorageError(std::string("PostgreSQL: ") + error.what());
      }
      // Checked before the pause, so the last failure is reported without another wait.
      if (attempt >= kAttempts) throw StorageError("PostgreSQL does not answer: " + lost);
      std::this_thread::sleep_for(pause);
      pause *= 2;
    }
  }

  bool ForgetNow(int64_t windowStartMs) {
    std::lock_guard lock(forgetMutex_);
    // True once for each later window, whichever thread asks first: starts of 60,000, 60,000 and
    // 120,000 give true, false, true. The mark is this process's own, so each instance does its
    // own cleanup.
    if (windowStartMs <= lastForgetMs_) return false;
    lastForgetMs_ = windowStartMs;
    return true;
  }

  std::string url_;
  ConnectionPool<pqxx::connection> pool_;
  std::mutex forgetMutex_;
  int64_t lastForgetMs_ = 0;
};

}  // namespace

// Connects and migrates before it returns, so a database that does not answer shows here as a
// StorageError, not at the first request.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, int connections) {
  return std::make_unique<PostgresStorage>(url, connections);
}
