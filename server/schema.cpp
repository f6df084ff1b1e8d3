/*
 * Holds the SQL that builds the database step by step, each step numbered and written once for
 * each dialect. Migrations() hands the steps out in ascending order, and NewestSchemaVersion()
 * reads the top number from the same array, so the list is the one place where a version is
 * defined. RefuseNewerSchema() compares a database's version with that number and throws when the
 * database is ahead of this program.
 */
#include "server/schema.h"

#include <string>

#include "server/storage.h"

namespace {

// Migration 1: the replays with their queue, the entries and the recent sends per address.
constexpr const char* kReplaysAndEntriesSqlite = R"sql(
CREATE TABLE replays (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  digest TEXT NOT NULL UNIQUE,
  text BLOB NOT NULL,
  ticket TEXT NOT NULL,
  seed INTEGER NOT NULL,
  day TEXT NOT NULL,
  issued_ms INTEGER NOT NULL,
  received_ms INTEGER NOT NULL,
  state TEXT NOT NULL DEFAULT 'queued' CHECK (state IN ('queued', 'verified', 'rejected')),
  reason TEXT NOT NULL DEFAULT '',
  attempts INTEGER NOT NULL DEFAULT 0,
  lease_owner TEXT NOT NULL DEFAULT '',
  lease_until_ms INTEGER NOT NULL DEFAULT 0,
  finished_ms INTEGER NOT NULL DEFAULT 0,
  cpu_ms INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX replays_waiting ON replays (seq) WHERE state = 'queued';
CREATE TABLE entries (
  seq INTEGER PRIMARY KEY,
  replay INTEGER NOT NULL REFERENCES replays (seq),
  ordinal INTEGER NOT NULL,
  ticket TEXT NOT NULL,
  counted INTEGER NOT NULL CHECK (counted IN (0, 1)),
  day TEXT NOT NULL,
  place INTEGER NOT NULL,
  name TEXT NOT NULL,
  name_bytes BLOB NOT NULL,
  hours INTEGER NOT NULL,
  minutes INTEGER NOT NULL,
  seconds INTEGER NOT NULL,
  ranking_key INTEGER NOT NULL,
  time_text TEXT NOT NULL,
  played_ms INTEGER NOT NULL,
  UNIQUE (replay, ordinal)
);
CREATE UNIQUE INDEX entries_once ON entries (ticket, ordinal) WHERE counted = 1;
CREATE INDEX entries_table ON entries (ranking_key DESC, played_ms, seq) WHERE counted = 1;
CREATE INDEX entries_day ON entries (day, ranking_key DESC, played_ms, seq) WHERE counted = 1;
CREATE TABLE submissions (
  address TEXT NOT NULL,
  window_ms INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (address, window_ms)
);
)sql";

// The same tables, keys and indexes as the SQLite text, so a change to one belongs in the other
// too. Times in milliseconds are BIGINT here because PostgreSQL's INTEGER has 32 bits, where
// SQLite's holds 64. `counted` is a BOOLEAN, so the partial indexes say WHERE counted rather than
// WHERE counted = 1.
constexpr const char* kReplaysAndEntriesPostgresql = R"sql(
CREATE TABLE replays (
  seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  digest TEXT NOT NULL UNIQUE,
  text BYTEA NOT NULL,
  ticket TEXT NOT NULL,
  seed INTEGER NOT NULL,
  day TEXT NOT NULL,
  issued_ms BIGINT NOT NULL,
  received_ms BIGINT NOT NULL,
  state TEXT NOT NULL DEFAULT 'queued' CHECK (state IN ('queued', 'verified', 'rejected')),
  reason TEXT NOT NULL DEFAULT '',
  attempts INTEGER NOT NULL DEFAULT 0,
  lease_owner TEXT NOT NULL DEFAULT '',
  lease_until_ms BIGINT NOT NULL DEFAULT 0,
  finished_ms BIGINT NOT NULL DEFAULT 0,
  cpu_ms BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX replays_waiting ON replays (seq) WHERE state = 'queued';
CREATE TABLE entries (
  seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  replay BIGINT NOT NULL REFERENCES replays (seq),
  ordinal INTEGER NOT NULL,
  ticket TEXT NOT NULL,
  counted BOOLEAN NOT NULL,
  day TEXT NOT NULL,
  place INTEGER NOT NULL,
  name TEXT NOT NULL,
  name_bytes BYTEA NOT NULL,
  hours INTEGER NOT NULL,
  minutes INTEGER NOT NULL,
  seconds INTEGER NOT NULL,
  ranking_key INTEGER NOT NULL,
  time_text TEXT NOT NULL,
  played_ms BIGINT NOT NULL,
  UNIQUE (replay, ordinal)
);
CREATE UNIQUE INDEX entries_once ON entries (ticket, ordinal) WHERE counted;
CREATE INDEX entries_table ON entries (ranking_key DESC, played_ms, seq) WHERE counted;
CREATE INDEX entries_day ON entries (day, ranking_key DESC, played_ms, seq) WHERE counted;
CREATE TABLE submissions (
  address TEXT NOT NULL,
  window_ms BIGINT NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (address, window_ms)
);
)sql";

// Migration 2: a number that grows whenever an entry goes into the table, so that an instance
// keeps the table it last read and asks the database only whether it is still the table.
constexpr const char* kTableVersion = R"sql(
CREATE TABLE table_version (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  version BIGINT NOT NULL
);
INSERT INTO table_version (id, version) VALUES (1, 0);
)sql";

// Order matters: the last element is taken as the newest version, so a new step goes at the end
// with the highest number. Migration 2 gives one text twice because both dialects accept it as it
// stands.
constexpr Migration kMigrations[] = {
    {1, "the replays with their queue, the entries, the recent sends per address",
     kReplaysAndEntriesSqlite, kReplaysAndEntriesPostgresql},
    {2, "the table's version, raised with every entry made", kTableVersion, kTableVersion},
};

}  // namespace

// The span points into a constant array of static storage, so it stays valid for the program's
// whole life.
std::span<const Migration> Migrations() { return kMigrations; }

// Takes the element just before the array's end, which is 2 with the list above.
int NewestSchemaVersion() { return std::end(kMigrations)[-1].version; }

// Equal and older versions pass: with 2 as the newest, 0 to 2 return quietly and 3 throws.
void RefuseNewerSchema(int64_t version) {
  if (version <= NewestSchemaVersion()) return;
  throw StorageError("the database is of schema version " + std::to_string(version) +
                     ", made by a newer server; this one knows versions up to " +
                     std::to_string(NewestSchemaVersion()));
}
