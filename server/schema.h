#pragma once
// The world table's schema, as numbered migrations in the dialect of each kind of database. A
// database remembers the last one it had (the table schema_version); a starting server applies
// those after it, each in a transaction of its own, and refuses a database made by a newer one.
//
// The keys that hold the table's promises:
//   replays.digest UNIQUE           the same replay text is stored once
//   entries (replay, ordinal)       a run's entry is stored once for each send of it
//   entries_once                    a game of one run (its ticket, its entry's number) is
//                                   counted in the table once, whichever send or instance
//                                   verified it first

#include <cstdint>
#include <span>

struct Migration {
  int version = 0;
  const char* what = "";
  const char* sqlite = "";
  const char* postgresql = "";
};

std::span<const Migration> Migrations();

// The newest migration's version.
int NewestSchemaVersion();
// Throws a StorageError when a database of that version was made by a newer server.
void RefuseNewerSchema(int64_t version);
