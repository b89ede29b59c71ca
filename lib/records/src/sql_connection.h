// One connection to one database engine: statements with numbered
// parameters ($1, $2, ...) and rows of text. Both engines take the same
// statements, so every query of the store is written once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records/record_store.h"

namespace records {

struct SqlValue {
  enum class Kind { Null, Integer, Text } kind = Kind::Null;
  int64_t integer = 0;
  std::string text;
  SqlValue() = default;
  SqlValue(int64_t v) : kind(Kind::Integer), integer(v) {}
  SqlValue(int v) : kind(Kind::Integer), integer(v) {}
  SqlValue(std::string v) : kind(Kind::Text), text(std::move(v)) {}
  SqlValue(const char* v) : kind(Kind::Text), text(v) {}
};

using SqlRow = std::vector<std::string>;  // NULL reads as ""

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  // The database as the operator names it, never with a password.
  virtual const std::string& name() const = 0;
  // Runs one statement; its rows (if any) go to *rows. False with a
  // one-line *error (the engine's text) on failure.
  virtual bool exec(const std::string& sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
                    std::string* error) = 0;
  // Starts a transaction that writes (SQLite takes its write lock now, so
  // two processes never deadlock upgrading a read).
  virtual bool begin(std::string* error) = 0;
  // Serialises schema changes between processes inside the transaction.
  virtual bool lockSchema(std::string* error) = 0;
  // Whether the connection is lost (a server gone), as opposed to a
  // statement refused.
  virtual bool lost() const = 0;

  bool exec(const std::string& sql, const std::vector<SqlValue>& params, std::string* error) {
    return exec(sql, params, nullptr, error);
  }
  bool commit(std::string* error) { return exec("COMMIT", {}, error); }
  void rollback() {
    std::string ignored;
    (void)exec("ROLLBACK", {}, &ignored);
  }
};


// "sqlite:PATH" or a plain path: the SQLite file (created when missing).
std::unique_ptr<SqlConnection> openSqlite(const std::string& path, std::string* error, OpenFailure* failure);
// "postgresql://..." or "postgres://...": libpq, PG* variables applying.
std::unique_ptr<SqlConnection> openPostgres(const std::string& url, std::string* error, OpenFailure* failure);

}  // namespace records
