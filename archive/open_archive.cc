/*
 * Opens the database a location names, prepares its schema and hands it to the archive built on
 * top; a failure at either step leaves store untouched.
 */
#include "archive/archive_store.h"
#include "archive/schema.h"
#include "archive/sql_archive.h"

namespace kv {

Status OpenArchive(const std::string& location, Text& text, std::unique_ptr<ArchiveStore>* store) {
  std::unique_ptr<SqlDatabase> db;
  const bool server = location.starts_with("postgresql://") || location.starts_with("postgres://");
  Status opened = server ? OpenPostgresDatabase(location, &db) : OpenSqliteDatabase(location, &db);
  if (!opened.ok()) return opened;
  int found = 0;
  if (Status prepared = PrepareSchema(*db, &found); !prepared.ok()) return prepared;
  *store = std::make_unique<SqlArchive>(std::move(db), text);
  return Status::OK();
}

}  // namespace kv
