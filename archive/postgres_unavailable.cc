// The Windows build has the SQLite engine only: a team's PostgreSQL archive
// is reached through kvinta-cli on Linux.

#include "archive/sql_database.h"

namespace kv {

Status OpenPostgresDatabase(const std::string&, std::unique_ptr<SqlDatabase>*) {
  return Status::NotSupported(
      "this build of Kvinta! cannot reach a PostgreSQL archive; use kvinta-cli on Linux");
}

}  // namespace kv
