// PostgreSQL through libpq. The URL and the PG* variables say where the
// server is; the name shown to the operator never carries a password.
#include <libpq-fe.h>

#include <cstdlib>

#include "sql_connection.h"

namespace records {
namespace {

std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// "postgresql://user@host:port/db", from the parsed URL with the PG*
// variables filled in; the password left out.
std::string displayName(const std::string& url) {
  char* why = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &why);
  PQfreemem(why);
  if (!options) return "postgresql (unparsable connection string)";
  std::string user, host, port, db;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    const char* value = o->val;
    if (!value && o->envvar) value = std::getenv(o->envvar);
    const std::string v = value ? value : "";
    const std::string key = o->keyword;
    if (key == "user") user = v;
    else if (key == "host") host = v;
    else if (key == "port") port = v;
    else if (key == "dbname") db = v;
  }
  PQconninfoFree(options);
  return "postgresql://" + (user.empty() ? "" : user + "@") + host + (port.empty() ? "" : ":" + port) + "/" + db;
}

class PgConnection : public SqlConnection {
 public:
  PgConnection(PGconn* conn, std::string name) : conn_(conn), name_(std::move(name)) {}
  ~PgConnection() override { PQfinish(conn_); }

  using SqlConnection::exec;
  const std::string& name() const override { return name_; }

  bool exec(const std::string& sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
            std::string* error) override {
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      if (params[i].kind == SqlValue::Kind::Null) continue;
      texts[i] = params[i].kind == SqlValue::Kind::Integer ? std::to_string(params[i].integer) : params[i].text;
      values[i] = texts[i].c_str();
    }
    PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
      *error = oneLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
      if (error->empty()) *error = oneLine(PQerrorMessage(conn_));
    } else if (rows && status == PGRES_TUPLES_OK) {
      for (int r = 0; r < PQntuples(result); ++r) {
        SqlRow row;
        for (int c = 0; c < PQnfields(result); ++c) row.emplace_back(PQgetvalue(result, r, c));
        rows->push_back(std::move(row));
      }
    }
    PQclear(result);
    return ok;
  }

  bool begin(std::string* error) override { return exec("BEGIN", {}, error); }
  bool lockSchema(std::string* error) override {
    return exec("SELECT pg_advisory_xact_lock(55300001)", {}, error);
  }
  bool lost() const override { return PQstatus(conn_) != CONNECTION_OK; }

 private:
  PGconn* conn_;
  std::string name_;
};

}  // namespace

std::unique_ptr<SqlConnection> openPostgres(const std::string& url, std::string* error, OpenFailure* failure) {
  *failure = OpenFailure::BadInput;
  char* why = nullptr;
  PQconninfoOption* parsed = PQconninfoParse(url.c_str(), &why);
  if (!parsed) {
    // The text may hold a password: it is not repeated.
    *error = "records database postgresql: connection string does not parse: " +
             oneLine(why ? why : "out of memory");
    PQfreemem(why);
    return nullptr;
  }
  PQconninfoFree(parsed);
  const std::string name = displayName(url);
  // A server that does not answer is given a few seconds, not forever;
  // the URL or PGCONNECT_TIMEOUT can say otherwise.
  const char* timeout = std::getenv("PGCONNECT_TIMEOUT");
  const char* keys[] = {"connect_timeout", "dbname", nullptr};
  const char* values[] = {timeout ? timeout : "5", url.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  if (!conn) {
    *error = "records database " + name + ": out of memory";
    return nullptr;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string text = oneLine(PQerrorMessage(conn));
    PQfinish(conn);
    // A server that answered and refused (password, database, role) is a
    // wrong setting; one that did not answer may come back.
    *failure = text.find("FATAL:") != std::string::npos ? OpenFailure::BadInput : OpenFailure::Unreachable;
    *error = "records database " + name + ": " + text;
    return nullptr;
  }
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  *failure = OpenFailure::None;
  return std::make_unique<PgConnection>(conn, name);
}

}  // namespace records
