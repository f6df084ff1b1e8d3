#pragma once
// The world table in PostgreSQL, for several instances sharing one table behind a load
// balancer: the queue is taken with FOR UPDATE SKIP LOCKED, so that instances never wait on each
// other's jobs, and a commit is on the server's disk before a replay is answered 202. A
// connection broken under a request (the database restarting) is dropped and the request tried
// again on a new one for a moment before it fails with a StorageError.

#include <memory>
#include <string>

#include "server/storage.h"

std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, int connections);
