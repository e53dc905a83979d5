// The PostgreSQL engine of the archive: one libpq connection to a team's
// server. Parameters travel apart from the statement text (text format,
// bytes in binary), so nothing a result holds is ever read as SQL.

#include <libpq-fe.h>

#include <string_view>

#include "archive/sql_database.h"

namespace kv {
namespace {

constexpr unsigned kByteaType = 17;  // pg_type oid of bytea

// The one place a failed result becomes a Status: SQLSTATE 23505 is a
// unique violation.
Status ToStatus(PGconn* connection, PGresult* result, const std::string& what) {
  std::string message = PQerrorMessage(connection);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const std::string_view code = state != nullptr ? state : "";
  const std::string text = what + ": " + message;
  if (code == "23505") return Status::AlreadyExists(text);
  if (code.starts_with("42501") || code.starts_with("28")) return Status::AccessDenied(text);
  if (code.starts_with("23") || code.starts_with("22") || code.starts_with("42"))
    return Status::InvalidArgument(text);
  return Status::IOError(text);
}

// The statement with its "?" placeholders (outside quoted text) numbered as
// PostgreSQL numbers them: "$1", "$2"...
std::string Numbered(const std::string& sql) {
  std::string numbered;
  int number = 0;
  bool quoted = false;
  for (char c : sql) {
    if (c == '\'') quoted = !quoted;
    if (c == '?' && !quoted) {
      numbered += "$" + std::to_string(++number);
    } else {
      numbered += c;
    }
  }
  return numbered;
}

class PostgresDatabase : public SqlDatabase {
 public:
  explicit PostgresDatabase(PGconn* connection) : connection_(connection) {}
  ~PostgresDatabase() override { PQfinish(connection_); }

  Engine engine() const override { return Engine::kPostgres; }

  Status Execute(const std::string& script) override {
    PGresult* result = PQexec(connection_, script.c_str());
    const ExecStatusType state = PQresultStatus(result);
    Status status = state == PGRES_COMMAND_OK || state == PGRES_TUPLES_OK
                        ? Status::OK()
                        : ToStatus(connection_, result, "PostgreSQL");
    PQclear(result);
    return status;
  }

  Status Query(const std::string& sql, const std::vector<SqlValue>& params,
               std::vector<SqlRow>* rows) override {
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0);
    std::vector<int> formats(params.size(), 0);
    std::vector<std::string> numbers(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const SqlValue& value = params[i];
      switch (value.kind) {
        case SqlValue::Kind::kNull:
          break;
        case SqlValue::Kind::kInteger:
          numbers[i] = std::to_string(value.integer);
          values[i] = numbers[i].c_str();
          break;
        case SqlValue::Kind::kText:
          values[i] = value.bytes.c_str();
          break;
        case SqlValue::Kind::kBlob:
          values[i] = value.bytes.data();
          lengths[i] = static_cast<int>(value.bytes.size());
          formats[i] = 1;
          break;
      }
    }
    PGresult* result =
        PQexecParams(connection_, Numbered(sql).c_str(), static_cast<int>(params.size()), nullptr,
                     values.data(), lengths.data(), formats.data(), 0);
    const ExecStatusType state = PQresultStatus(result);
    if (state != PGRES_COMMAND_OK && state != PGRES_TUPLES_OK) {
      Status failed = ToStatus(connection_, result, "PostgreSQL");
      PQclear(result);
      return failed;
    }
    if (rows != nullptr) {
      const int count = PQntuples(result);
      const int columns = PQnfields(result);
      for (int r = 0; r < count; ++r) {
        SqlRow& row = rows->emplace_back();
        for (int c = 0; c < columns; ++c) {
          if (PQgetisnull(result, r, c)) {
            row.emplace_back();
          } else if (PQftype(result, c) == kByteaType) {
            size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(
                reinterpret_cast<const unsigned char*>(PQgetvalue(result, r, c)), &size);
            row.emplace_back(std::string(reinterpret_cast<const char*>(bytes), size));
            PQfreemem(bytes);
          } else {
            row.emplace_back(std::string(PQgetvalue(result, r, c),
                                         static_cast<size_t>(PQgetlength(result, r, c))));
          }
        }
      }
    }
    PQclear(result);
    return Status::OK();
  }

  Status Begin() override { return Execute("BEGIN"); }
  Status Commit() override { return Execute("COMMIT"); }
  void Rollback() override {
    if (PQtransactionStatus(connection_) != PQTRANS_IDLE) (void)Execute("ROLLBACK");
  }

 private:
  PGconn* connection_;
};

}  // namespace

Status OpenPostgresDatabase(const std::string& url, std::unique_ptr<SqlDatabase>* db) {
  PGconn* connection = PQconnectdb(url.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    std::string message = PQerrorMessage(connection);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    PQfinish(connection);
    // The URL may carry a password: the message names the server only.
    return Status::IOError("cannot connect to the PostgreSQL archive: " + message);
  }
  auto opened = std::make_unique<PostgresDatabase>(connection);
  if (Status set =
          opened->Execute("SET client_min_messages = warning; SET client_encoding = 'UTF8'");
      !set.ok())
    return set;
  *db = std::move(opened);
  return Status::OK();
}

}  // namespace kv
