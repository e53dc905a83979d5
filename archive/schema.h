// The archive's schema, held in one place for both engines, and its
// version. An archive made by an older version is migrated when opened.

#ifndef KVINTA_ARCHIVE_SCHEMA_H_
#define KVINTA_ARCHIVE_SCHEMA_H_

#include <string>

#include "archive/sql_database.h"

namespace kv {

// The version this build writes.
inline constexpr int kArchiveSchemaVersion = 4;

// SQL written once for both engines, with the few words they spell apart
// as placeholders: @id@ (an integer key the database assigns), @int@ (a
// 64-bit integer), @blob@ (bytes), @without_rowid@ (after a table with a
// primary key: no row number beside it on SQLite), @unpacked@ (a stored
// text t's body as text). Returns text for db's engine.
std::string EngineSql(SqlDatabase::Engine engine, const std::string& portable);

// The schema version db holds: 0 for an empty database.
[[nodiscard]] Status ReadSchemaVersion(SqlDatabase& db, int* version);

// Brings db to kArchiveSchemaVersion in one transaction: creates every
// table in an empty database, or runs the migrations from the version it
// holds. *found is the version found (0 when created). Fails with
// kNotSupported for an archive written by a newer version.
[[nodiscard]] Status PrepareSchema(SqlDatabase& db, int* found);

// Makes the views the known-problem rules read (node_lines,
// inventory_files) for this connection only, as temporary views: checking
// needs no right to change the archive, and the rules keep reading the same
// names however the tables store node texts and inventories.
[[nodiscard]] Status CreateRuleViews(SqlDatabase& db);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_SCHEMA_H_
