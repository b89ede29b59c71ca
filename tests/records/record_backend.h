// The two engines a record store runs on, for tests that run on both: a
// fresh SQLite file, or a fresh database on a PostgreSQL server of the
// test's own.
#pragma once

#include <memory>
#include <string>

#include "pg_server.h"
#include "records/record_store.h"
#include "temp_dir.h"

class RecordBackend {
 public:
  // "sqlite" or "postgresql". Fails the test when the engine cannot start.
  explicit RecordBackend(const std::string& engine);
  // The URL of database `name` (created on first use).
  std::string url(const std::string& name = "records");
  std::unique_ptr<records::RecordStore> open(const std::string& name = "records");
  // Runs one statement on the database behind the store's back.
  void execRaw(const std::string& name, const std::string& sql);
  PgServer* server() { return server_.get(); }
  bool postgres() const { return engine_ == "postgresql"; }

 private:
  std::string engine_;
  TempDir dir_;
  std::unique_ptr<PgServer> server_;
};
