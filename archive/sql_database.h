// The one thing the archive asks of a database engine: run SQL with bound
// parameters inside transactions. The archive's schema and queries are
// written once over this interface; sqlite_database.cc and
// postgres_database.cc are the only files that know an engine's API.

#ifndef KVINTA_ARCHIVE_SQL_DATABASE_H_
#define KVINTA_ARCHIVE_SQL_DATABASE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace kv {

// A parameter bound to a "?" placeholder.
struct SqlValue {
  enum class Kind { kNull, kInteger, kText, kBlob };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  std::string bytes;  // text (UTF-8) or blob

  static SqlValue Null() { return {}; }
  static SqlValue Integer(int64_t value) { return {Kind::kInteger, value, {}}; }
  static SqlValue Text(std::string value) { return {Kind::kText, 0, std::move(value)}; }
  static SqlValue Blob(std::string value) { return {Kind::kBlob, 0, std::move(value)}; }
};

// One row of a result: each column as text (integers in decimal, blobs as
// their bytes), nullopt for NULL.
using SqlRow = std::vector<std::optional<std::string>>;

class SqlDatabase {
 public:
  enum class Engine { kSqlite, kPostgres };

  virtual ~SqlDatabase() = default;

  virtual Engine engine() const = 0;

  // Runs a script of statements separated by semicolons, without
  // parameters (the schema). Stops at the first failing statement.
  [[nodiscard]] virtual Status Execute(const std::string& script) = 0;

  // Runs one statement whose "?" placeholders take params in order; when
  // rows is not null, appends every row the statement returns. A statement
  // that violates a UNIQUE constraint fails with kAlreadyExists.
  [[nodiscard]] virtual Status Query(const std::string& sql, const std::vector<SqlValue>& params,
                                     std::vector<SqlRow>* rows) = 0;

  // A transaction that writes: Begin waits (for a while) until no other
  // connection writes, so two processes adding at once take turns.
  // Rollback is safe to call when the transaction already failed.
  [[nodiscard]] virtual Status Begin() = 0;
  [[nodiscard]] virtual Status Commit() = 0;
  virtual void Rollback() = 0;
};

// Opens (creating when missing) the SQLite database file host_path, with
// its folder. Writers wait for each other instead of failing.
[[nodiscard]] Status OpenSqliteDatabase(const std::string& host_path,
                                        std::unique_ptr<SqlDatabase>* db);

// Connects to the PostgreSQL server a "postgresql://" URL names.
[[nodiscard]] Status OpenPostgresDatabase(const std::string& url, std::unique_ptr<SqlDatabase>* db);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_SQL_DATABASE_H_
