// A PostgreSQL server of the test's own: initdb and pg_ctl in a fresh
// temporary folder, listening only on a Unix socket in that folder (no
// TCP port), stopped and removed at the end. No system service involved.
//
// The server binaries are found in $BATCHLINE_PG_BINDIR, on PATH, or in
// /usr/lib/postgresql/<version>/bin (the newest). Without them start()
// fails with a message saying what to install: a test never passes by
// skipping. PostgreSQL refuses to run as root: under root the server runs
// as the account "nobody", its folder owned by it.
#pragma once

#include <string>
#include <vector>

class PgServer {
 public:
  PgServer() = default;
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // Creates and starts the server; false with *error on failure.
  bool start(std::string* error);
  // Stops it (fast shutdown); start() starts it again on the same data.
  bool stop(std::string* error);
  bool restart(std::string* error);
  // A fresh database named `name`; its URL (user and password in it).
  std::string createDatabase(const std::string& name, std::string* error);
  // The URL of database `name` with `password` in place of the right one.
  std::string url(const std::string& name, const std::string& password = kPassword) const;
  const std::string& folder() const { return folder_; }

  static constexpr const char* kUser = "batchline";
  static constexpr const char* kPassword = "line-test-secret";

 private:
  // Runs `argv` as the server's account, output to the folder's log.
  bool runAsServer(const std::vector<std::string>& argv, std::string* error);
  std::string bin(const std::string& program) const { return bindir_ + "/" + program; }

  std::string folder_;
  std::string bindir_;
  bool running_ = false;
  unsigned serverUid_ = 0;
  unsigned serverGid_ = 0;
};
