#pragma once
// The world table in one SQLite file: the default, for one instance. Made with its schema at
// the first start, in WAL mode (the table is read while a worker writes) with a full sync at
// every commit, so that a replay answered 202 is on the disk. Each thread borrows a connection of
// its own, with its statements prepared once.

#include <filesystem>
#include <memory>

#include "server/storage.h"

std::unique_ptr<Storage> OpenSqliteStorage(const std::filesystem::path& file, int connections);
