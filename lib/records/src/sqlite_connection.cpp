// SQLite through its C interface: WAL so that readers never wait for the
// writer, and a busy time-out so that several processes of one station
// can record at once.
#include <sqlite3.h>

#include <cctype>

#include "sql_connection.h"

namespace records {
namespace {

// How long a statement waits for another connection's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 30000;

// "$1" -> "?1": SQLite's numbered parameters.
std::string sqliteText(const std::string& sql) {
  // "VALUES ($1, $12)" becomes "VALUES (?1, ?12)". Quotes are not looked at, so text holding a '$'
  // and a digit belongs in a parameter, not in the statement.
  std::string out = sql;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '$' && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '?';
  }
  return out;
}

// Owns the handle from construction and closes it at the end.
class SqliteConnection : public SqlConnection {
 public:
  SqliteConnection(sqlite3* db, std::string name) : db_(db), name_(std::move(name)) {}
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  using SqlConnection::exec;
  const std::string& name() const override { return name_; }

  // Runs only the first statement in `sql`. Rows are appended to *rows without clearing it, and
  // each column is read as text, so the integer 42 arrives as "42".
  bool exec(const std::string& sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
            std::string* error) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sqliteText(sql).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      *error = sqlite3_errmsg(db_);
      return false;
    }
    for (size_t i = 0; i < params.size(); ++i) {
      const SqlValue& p = params[i];
      // SQLite counts parameters from 1, so params[0] is ?1.
      const int n = static_cast<int>(i + 1);
      if (p.kind == SqlValue::Kind::Integer) sqlite3_bind_int64(stmt, n, p.integer);
      else if (p.kind == SqlValue::Kind::Text) sqlite3_bind_text(stmt, n, p.text.c_str(), -1, SQLITE_TRANSIENT);
      else sqlite3_bind_null(stmt, n);
    }
    int status;
    while ((status = sqlite3_step(stmt)) == SQLITE_ROW) {
      // Without a place for rows the loop still steps on, so that the statement runs to its end.
      if (!rows) continue;
      SqlRow row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows->push_back(std::move(row));
    }
    const bool ok = status == SQLITE_DONE;
    // Read before finalizing, while the message still belongs to this statement.
    if (!ok) *error = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return ok;
  }

  bool begin(std::string* error) override { return exec("BEGIN IMMEDIATE", {}, error); }
  bool lockSchema(std::string*) override { return true; }  // BEGIN IMMEDIATE holds the write lock
  // A file has no server to lose, so a RunRecorder with a SQLite primary reports failed saves and
  // does not switch.
  bool lost() const override { return false; }

 private:
  sqlite3* db_;
  std::string name_;
};

}  // namespace

// *failure stays BadInput until the last step, so every early return tells RunRecorder::open not
// to fall back.
std::unique_ptr<SqlConnection> openSqlite(const std::string& path, std::string* error, OpenFailure* failure) {
  *failure = OpenFailure::BadInput;
  const std::string name = "sqlite:" + path;
  if (path.empty()) {
    *error = "records database sqlite:: no file named";
    return nullptr;
  }
  sqlite3* db = nullptr;
  const int status =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (status != SQLITE_OK) {
    *error = "records database " + name + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(status));
    // A failed open can still hand back a handle, which holds the message and needs closing;
    // closing null does nothing.
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // The connection owns `db` from here, so the returns below close it.
  auto connection = std::make_unique<SqliteConnection>(db, name);
  // The first statement reads the file: one that is not a database, or a
  // folder where the journal cannot be made, fails here.
  std::vector<SqlRow> rows;
  std::string why;
  if (!connection->exec("PRAGMA journal_mode=WAL", {}, &rows, &why) ||
      !connection->exec("PRAGMA synchronous=NORMAL", {}, &why)) {
    *error = "records database " + name + ": " + why;
    return nullptr;
  }
  if (rows.empty() || rows[0].empty() || rows[0][0] != "wal") {
    *error = "records database " + name + ": cannot switch to WAL mode (the folder may be read-only)";
    return nullptr;
  }
  *failure = OpenFailure::None;
  return connection;
}

}  // namespace records
