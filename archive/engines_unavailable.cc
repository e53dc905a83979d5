// The Windows build has no database engine yet: an archive cannot be
// opened there. A team's PostgreSQL archive is reached through kvinta-cli
// on Linux.

#include "archive/sql_database.h"

namespace kv {

Status OpenSqliteDatabase(const std::string& host_path, std::unique_ptr<SqlDatabase>*) {
  return Status::NotSupported("this build of Kvinta! cannot open the archive " + host_path +
                              ": it has no SQLite");
}

Status OpenPostgresDatabase(const std::string&, std::unique_ptr<SqlDatabase>*) {
  return Status::NotSupported(
      "this build of Kvinta! cannot reach a PostgreSQL archive; use kvinta-cli on Linux");
}

}  // namespace kv
