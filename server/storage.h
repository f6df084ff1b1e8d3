#pragma once
// Where the world table keeps everything: the replays sent in, the queue of their verification
// (the replays still waiting, each taken by a worker with a lease), the entries the verified runs
// made, and the count of recent sends per address. Every instance's state is here and nowhere
// else, so any instance can be killed at any moment: a lease that runs out puts its replay back
// in the queue, and an entry can be made only once (the schema's unique keys hold it, whichever
// instance tries).
//
// Two kinds behind this one interface: SQLite, a file (sqlite_storage.h), for one instance, and
// PostgreSQL (postgres_storage.h) for several sharing one table. Every statement that takes a
// value is a prepared statement with its values bound.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

enum class ReplayState : uint8_t { kQueued, kVerified, kRejected };
// "queued", "verified", "rejected".
const char* ReplayStateName(ReplayState state);

struct NewReplay {
  std::string id;      // the public id, 16 hexadecimal digits
  std::string digest;  // SHA-256 of the text: the same replay sent twice is stored once
  std::string text;
  std::string ticketId;  // one ticket, one run: its nonce
  uint32_t seed = 0;
  std::string day;  // the day of today's table the ticket was for; empty for a fresh seed
  int64_t issuedMs = 0;
  int64_t receivedMs = 0;
};

// An entry of a run as the table keeps it.
struct StoredEntry {
  int ordinal = 0;   // the run's first entry is 1
  int place = 0;     // the place it took in the player's own table
  std::string name;  // UTF-8, as the game shows it
  std::string time;  // "00:01.23"
  int64_t playedMs = 0;
  // The replay whose run put this game into the table: this one, or an earlier send of the
  // same run (a game sends its whole run after each game).
  std::string enteredBy;
};

struct ReplayRecord {
  std::string id;
  ReplayState state = ReplayState::kQueued;
  std::string reason;  // why it was rejected
  int64_t receivedMs = 0;
  std::vector<StoredEntry> entries;
};

// A replay taken for verification.
struct Job {
  int64_t sequence = 0;
  std::string id;
  std::string text;
  std::string ticketId;
  uint32_t seed = 0;
  std::string day;
  int64_t issuedMs = 0;
  int attempts = 0;  // this one included
};

struct EntryToStore {
  int ordinal = 0;
  int place = 0;
  std::string name;
  std::vector<uint8_t> nameBytes;  // code page 850, as the game stored them
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int32_t rankingKey = 0;
  std::string time;
  int64_t playedMs = 0;
};

struct Verdict {
  bool verified = false;
  std::string reason;
  std::vector<EntryToStore> entries;
  int64_t cpuMs = 0;
  int64_t finishedMs = 0;
};

struct TableRow {
  int rank = 0;
  std::string name;
  std::string time;
  int64_t playedMs = 0;
  std::string replayId;
};

struct StoreCounts {
  int64_t queued = 0;
  int64_t verified = 0;
  int64_t rejected = 0;
  int64_t entries = 0;  // in the table
};

// The database did not answer, or failed: the request may be tried again later.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // "SQLite FILE" or "PostgreSQL postgresql://user@host/db" (without a password).
  virtual std::string Describe() const = 0;

  // Stores the replay, committed before this returns, and gives its id; the id it was given
  // before when the same text is stored already (`stored` false then); an empty id when the id
  // drawn is another replay's: draw another.
  struct Stored {
    std::string id;
    bool stored = false;
  };
  virtual Stored StoreReplay(const NewReplay& replay) = 0;
  virtual std::optional<ReplayRecord> FindReplay(std::string_view id) = 0;
  virtual std::optional<std::string> ReplayText(std::string_view id) = 0;

  // Leases the oldest queued replay whose lease is free or has run out to the worker until
  // nowMs + leaseMs, counting the attempt; nothing when none waits.
  virtual std::optional<Job> TakeJob(std::string_view worker, int64_t nowMs, int64_t leaseMs) = 0;
  // Holds the lease on until untilMs, while the worker plays the replay; false when the worker
  // holds it no longer.
  virtual bool RenewLease(const Job& job, std::string_view worker, int64_t untilMs) = 0;
  // Gives the lease back, the attempt not counted: the verification could not run here.
  virtual void ReleaseJob(const Job& job, std::string_view worker) = 0;
  // Enters the verdict and, for a verified run, its entries, all in one transaction: each entry
  // goes into the table unless an earlier replay of its run put that entry there already. False,
  // and nothing changed, when the worker no longer holds the lease (it ran out and another
  // worker took the replay).
  virtual bool FinishJob(const Job& job, std::string_view worker, const Verdict& verdict) = 0;

  // The best entries, best first: of all time when `day` is empty, else of that day's table.
  // Equal times rank by the moment played, the earlier first, as in the game's own table.
  virtual std::vector<TableRow> Table(const std::string& day, int limit) = 0;

  // A number that changes whenever an entry goes into the table (of all time or of a day): a
  // table read before is still the table while the number is the same.
  virtual int64_t TableVersion() = 0;

  // Counts one more send from the address in the minute that starts at windowStartMs and gives
  // the count with it; minutes gone by are forgotten.
  virtual int64_t CountSubmission(std::string_view address, int64_t windowStartMs) = 0;

  virtual StoreCounts Counts() = 0;
  // Throws a StorageError when the database does not answer.
  virtual void Ping() = 0;
};

// A database named as on the command line: a postgresql:// (or postgres://) URL, else the path of
// a SQLite file, made with its schema at the first start. Applies the migrations the database
// has not had yet. Throws a StorageError when it cannot.
std::unique_ptr<Storage> OpenStorage(const std::string& database, int connections);

// "postgresql://user:***@host/db": a URL without its password, for the log.
std::string WithoutPassword(const std::string& url);
bool IsPostgresUrl(std::string_view database);
