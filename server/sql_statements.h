#pragma once
// The statements of the world table's storage, in the dialects of its two kinds of database:
// SQLite numbers its parameters ?1, ?2...; PostgreSQL $1, $2... Each is prepared once per
// connection and run with its values bound, never with a value written into its text.

namespace sql {

struct Statement {
  const char* name;
  const char* sqlite;
  const char* postgresql;
};

inline constexpr Statement kStoreReplay = {
    "store_replay",
    "INSERT INTO replays (id, digest, text, ticket, seed, day, issued_ms, received_ms) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT DO NOTHING RETURNING id",
    "INSERT INTO replays (id, digest, text, ticket, seed, day, issued_ms, received_ms) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING RETURNING id"};

inline constexpr Statement kReplayOfDigest = {"replay_of_digest",
                                              "SELECT id FROM replays WHERE digest = ?1",
                                              "SELECT id FROM replays WHERE digest = $1"};

inline constexpr Statement kFindReplay = {
    "find_replay", "SELECT seq, state, reason, received_ms FROM replays WHERE id = ?1",
    "SELECT seq, state, reason, received_ms FROM replays WHERE id = $1"};

// The entries of a replay, each with the replay whose run put that game into the table.
inline constexpr Statement kEntriesOfReplay = {
    "entries_of_replay",
    "SELECT e.ordinal, e.place, e.name, e.time_text, e.played_ms, "
    "(SELECT r.id FROM entries c JOIN replays r ON r.seq = c.replay "
    "WHERE c.ticket = e.ticket AND c.ordinal = e.ordinal AND c.counted = 1) "
    "FROM entries e WHERE e.replay = ?1 ORDER BY e.ordinal",
    "SELECT e.ordinal, e.place, e.name, e.time_text, e.played_ms, "
    "(SELECT r.id FROM entries c JOIN replays r ON r.seq = c.replay "
    "WHERE c.ticket = e.ticket AND c.ordinal = e.ordinal AND c.counted) "
    "FROM entries e WHERE e.replay = $1 ORDER BY e.ordinal"};

inline constexpr Statement kReplayText = {"replay_text", "SELECT text FROM replays WHERE id = ?1",
                                          "SELECT text FROM replays WHERE id = $1"};

// The oldest waiting replay, leased. PostgreSQL skips the rows other instances are taking at the
// same moment; SQLite has one writer at a time.
inline constexpr Statement kTakeJob = {
    "take_job",
    "UPDATE replays SET lease_owner = ?1, lease_until_ms = ?2, attempts = attempts + 1 "
    "WHERE seq = (SELECT seq FROM replays WHERE state = 'queued' AND lease_until_ms < ?3 "
    "ORDER BY seq LIMIT 1) "
    "RETURNING seq, id, text, ticket, seed, day, issued_ms, attempts",
    "UPDATE replays SET lease_owner = $1, lease_until_ms = $2, attempts = attempts + 1 "
    "WHERE seq = (SELECT seq FROM replays WHERE state = 'queued' AND lease_until_ms < $3 "
    "ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED) "
    "RETURNING seq, id, text, ticket, seed, day, issued_ms, attempts"};

inline constexpr Statement kRenewLease = {
    "renew_lease",
    "UPDATE replays SET lease_until_ms = ?3 "
    "WHERE seq = ?1 AND lease_owner = ?2 AND state = 'queued'",
    "UPDATE replays SET lease_until_ms = $3 "
    "WHERE seq = $1 AND lease_owner = $2 AND state = 'queued'"};

inline constexpr Statement kReleaseJob = {
    "release_job",
    "UPDATE replays SET lease_owner = '', lease_until_ms = 0, attempts = attempts - 1 "
    "WHERE seq = ?1 AND lease_owner = ?2 AND state = 'queued'",
    "UPDATE replays SET lease_owner = '', lease_until_ms = 0, attempts = attempts - 1 "
    "WHERE seq = $1 AND lease_owner = $2 AND state = 'queued'"};

inline constexpr Statement kFinishJob = {
    "finish_job",
    "UPDATE replays SET state = ?3, reason = ?4, finished_ms = ?5, cpu_ms = ?6, "
    "lease_owner = '', lease_until_ms = 0 "
    "WHERE seq = ?1 AND lease_owner = ?2 AND state = 'queued'",
    "UPDATE replays SET state = $3, reason = $4, finished_ms = $5, cpu_ms = $6, "
    "lease_owner = '', lease_until_ms = 0 "
    "WHERE seq = $1 AND lease_owner = $2 AND state = 'queued'"};

// An entry, counted in the table unless its game is there already (then it does nothing, and the
// entry goes in uncounted, kStoreEntry with counted 0).
inline constexpr Statement kStoreEntry = {
    "store_entry",
    "INSERT INTO entries (replay, ordinal, ticket, counted, day, place, name, name_bytes, hours, "
    "minutes, seconds, ranking_key, time_text, played_ms) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) "
    "ON CONFLICT DO NOTHING RETURNING seq",
    "INSERT INTO entries (replay, ordinal, ticket, counted, day, place, name, name_bytes, hours, "
    "minutes, seconds, ranking_key, time_text, played_ms) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) "
    "ON CONFLICT DO NOTHING RETURNING seq"};

inline constexpr Statement kTable = {"table_all",
                                     "SELECT e.name, e.time_text, e.played_ms, r.id FROM entries e "
                                     "JOIN replays r ON r.seq = e.replay WHERE e.counted = 1 "
                                     "ORDER BY e.ranking_key DESC, e.played_ms, e.seq LIMIT ?1",
                                     "SELECT e.name, e.time_text, e.played_ms, r.id FROM entries e "
                                     "JOIN replays r ON r.seq = e.replay WHERE e.counted "
                                     "ORDER BY e.ranking_key DESC, e.played_ms, e.seq LIMIT $1"};

inline constexpr Statement kTableOfDay = {
    "table_of_day",
    "SELECT e.name, e.time_text, e.played_ms, r.id FROM entries e "
    "JOIN replays r ON r.seq = e.replay WHERE e.counted = 1 AND e.day = ?1 "
    "ORDER BY e.ranking_key DESC, e.played_ms, e.seq LIMIT ?2",
    "SELECT e.name, e.time_text, e.played_ms, r.id FROM entries e "
    "JOIN replays r ON r.seq = e.replay WHERE e.counted AND e.day = $1 "
    "ORDER BY e.ranking_key DESC, e.played_ms, e.seq LIMIT $2"};

inline constexpr Statement kTableVersion = {"table_version",
                                            "SELECT version FROM table_version WHERE id = 1",
                                            "SELECT version FROM table_version WHERE id = 1"};

inline constexpr Statement kRaiseTableVersion = {
    "raise_table_version", "UPDATE table_version SET version = version + 1 WHERE id = 1",
    "UPDATE table_version SET version = version + 1 WHERE id = 1"};

inline constexpr Statement kCountSubmission = {
    "count_submission",
    "INSERT INTO submissions (address, window_ms, count) VALUES (?1, ?2, 1) "
    "ON CONFLICT (address, window_ms) DO UPDATE SET count = submissions.count + 1 "
    "RETURNING count",
    "INSERT INTO submissions (address, window_ms, count) VALUES ($1, $2, 1) "
    "ON CONFLICT (address, window_ms) DO UPDATE SET count = submissions.count + 1 "
    "RETURNING count"};

inline constexpr Statement kForgetSubmissions = {"forget_submissions",
                                                 "DELETE FROM submissions WHERE window_ms < ?1",
                                                 "DELETE FROM submissions WHERE window_ms < $1"};

inline constexpr Statement kCountReplays = {"count_replays",
                                            "SELECT state, count(*) FROM replays GROUP BY state",
                                            "SELECT state, count(*) FROM replays GROUP BY state"};

inline constexpr Statement kCountEntries = {"count_entries",
                                            "SELECT count(*) FROM entries WHERE counted = 1",
                                            "SELECT count(*) FROM entries WHERE counted"};

inline constexpr Statement kPing = {"ping", "SELECT 1", "SELECT 1"};

inline constexpr const Statement* kAll[] = {
    &kStoreReplay,  &kReplayOfDigest, &kFindReplay,      &kEntriesOfReplay,   &kReplayText,
    &kTakeJob,      &kRenewLease,     &kReleaseJob,      &kFinishJob,         &kStoreEntry,
    &kTable,        &kTableOfDay,     &kCountSubmission, &kForgetSubmissions, &kCountReplays,
    &kCountEntries, &kPing,           &kTableVersion,    &kRaiseTableVersion,
};

}  // namespace sql
