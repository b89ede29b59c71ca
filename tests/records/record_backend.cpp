#include "record_backend.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <set>

RecordBackend::RecordBackend(const std::string& engine) : engine_(engine) {
  if (!postgres()) return;
  server_ = std::make_unique<PgServer>();
  std::string error;
  if (!server_->start(&error)) ADD_FAILURE() << "PostgreSQL test server: " << error;
}

std::string RecordBackend::url(const std::string& name) {
  if (!postgres()) return "sqlite:" + dir_.file(name + ".sqlite");
  static thread_local std::set<std::string> made;
  const std::string key = server_->folder() + "/" + name;
  if (!made.count(key)) {
    std::string error;
    if (server_->createDatabase(name, &error).empty()) ADD_FAILURE() << error;
    made.insert(key);
  }
  return server_->url(name);
}

std::unique_ptr<records::RecordStore> RecordBackend::open(const std::string& name) {
  std::string error;
  auto store = records::RecordStore::open(url(name), &error);
  if (!store) ADD_FAILURE() << error;
  return store;
}

void RecordBackend::execRaw(const std::string& name, const std::string& sql) {
  const std::string where = url(name);
  if (postgres()) {
    PGconn* conn = PQconnectdb(where.c_str());
    PGresult* result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ADD_FAILURE() << PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    return;
  }
  sqlite3* db = nullptr;
  sqlite3_open(where.substr(7).c_str(), &db);
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) ADD_FAILURE() << message;
  sqlite3_free(message);
  sqlite3_close(db);
}
