// The PostgreSQL engine of the archive: one libpq connection to a team's
// server. Parameters travel apart from the statement text (text format,
// bytes in binary), so nothing a result holds is ever read as SQL.
//
// libpq is loaded when the first PostgreSQL archive is opened: a command
// that never talks to a server (every one on a SQLite archive, and every
// command that is not about the archive) does not pay for loading it and
// the libraries it brings (Kerberos, LDAP, TLS), which is most of the
// program's start.

#include <dlfcn.h>
#include <libpq-fe.h>

#include <string_view>

#include "archive/sql_database.h"

namespace kv {
namespace {

constexpr unsigned kByteaType = 17;  // pg_type oid of bytea

// The libpq functions the engine calls.
// clang-format off
#define KV_LIBPQ_FUNCTIONS(X) \
  X(PQclear) \
  X(PQconnectdb) \
  X(PQerrorMessage) \
  X(PQexec) \
  X(PQexecParams) \
  X(PQfinish) \
  X(PQfreemem) \
  X(PQftype) \
  X(PQgetisnull) \
  X(PQgetlength) \
  X(PQgetvalue) \
  X(PQnfields) \
  X(PQntuples) \
  X(PQresultErrorField) \
  X(PQresultStatus) \
  X(PQstatus) \
  X(PQtransactionStatus) \
  X(PQunescapeBytea)
// clang-format on

struct LibPq {
#define KV_DECLARE(name) decltype(&::name) name = nullptr;
  KV_LIBPQ_FUNCTIONS(KV_DECLARE)
#undef KV_DECLARE
  // Empty once the library and every function were found.
  std::string error;
};

// The library, loaded on first use and kept for the life of the process.
const LibPq& Pq() {
  static const LibPq pq = [] {
    LibPq loaded;
    void* library = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      loaded.error = why != nullptr ? why : "libpq.so.5 cannot be loaded";
      return loaded;
    }
#define KV_LOAD(name)                                                       \
  loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (loaded.name == nullptr && loaded.error.empty()) {                     \
    loaded.error = std::string("libpq.so.5 has no ") + #name;               \
  }
    KV_LIBPQ_FUNCTIONS(KV_LOAD)
#undef KV_LOAD
    return loaded;
  }();
  return pq;
}

// The one place a failed result becomes a Status: SQLSTATE 23505 is a
// unique violation.
Status ToStatus(PGconn* connection, PGresult* result, const std::string& what) {
  std::string message = Pq().PQerrorMessage(connection);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  const char* state =
      result != nullptr ? Pq().PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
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
  ~PostgresDatabase() override { Pq().PQfinish(connection_); }

  Engine engine() const override { return Engine::kPostgres; }

  Status Execute(const std::string& script) override {
    PGresult* result = Pq().PQexec(connection_, script.c_str());
    const ExecStatusType state = Pq().PQresultStatus(result);
    Status status = state == PGRES_COMMAND_OK || state == PGRES_TUPLES_OK
                        ? Status::OK()
                        : ToStatus(connection_, result, "PostgreSQL");
    Pq().PQclear(result);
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
        Pq().PQexecParams(connection_, Numbered(sql).c_str(), static_cast<int>(params.size()),
                          nullptr, values.data(), lengths.data(), formats.data(), 0);
    const ExecStatusType state = Pq().PQresultStatus(result);
    if (state != PGRES_COMMAND_OK && state != PGRES_TUPLES_OK) {
      Status failed = ToStatus(connection_, result, "PostgreSQL");
      Pq().PQclear(result);
      return failed;
    }
    if (rows != nullptr) {
      const int count = Pq().PQntuples(result);
      const int columns = Pq().PQnfields(result);
      for (int r = 0; r < count; ++r) {
        SqlRow& row = rows->emplace_back();
        for (int c = 0; c < columns; ++c) {
          if (Pq().PQgetisnull(result, r, c)) {
            row.emplace_back();
          } else if (Pq().PQftype(result, c) == kByteaType) {
            size_t size = 0;
            unsigned char* bytes = Pq().PQunescapeBytea(
                reinterpret_cast<const unsigned char*>(Pq().PQgetvalue(result, r, c)), &size);
            row.emplace_back(std::string(reinterpret_cast<const char*>(bytes), size));
            Pq().PQfreemem(bytes);
          } else {
            row.emplace_back(std::string(Pq().PQgetvalue(result, r, c),
                                         static_cast<size_t>(Pq().PQgetlength(result, r, c))));
          }
        }
      }
    }
    Pq().PQclear(result);
    return Status::OK();
  }

  Status Begin() override { return Execute("BEGIN"); }
  Status Commit() override { return Execute("COMMIT"); }
  void Rollback() override {
    if (Pq().PQtransactionStatus(connection_) != PQTRANS_IDLE) (void)Execute("ROLLBACK");
  }

 private:
  PGconn* connection_;
};

}  // namespace

Status OpenPostgresDatabase(const std::string& url, std::unique_ptr<SqlDatabase>* db) {
  if (!Pq().error.empty()) {
    return Status::NotSupported("the PostgreSQL client library is missing: " + Pq().error);
  }
  PGconn* connection = Pq().PQconnectdb(url.c_str());
  if (Pq().PQstatus(connection) != CONNECTION_OK) {
    std::string message = Pq().PQerrorMessage(connection);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    Pq().PQfinish(connection);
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
