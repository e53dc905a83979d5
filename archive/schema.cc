#include "archive/schema.h"

#include <string_view>

namespace kv {
namespace {

using Engine = SqlDatabase::Engine;

// One table (with its indexes) of the current schema. The full-text index
// is where the engines differ: FTS5 kept in step by triggers on SQLite; a
// tsvector index and a trigram index on PostgreSQL.
struct SchemaTable {
  const char* name;
  const char* portable;
  const char* sqlite;    // after portable, SQLite only
  const char* postgres;  // after portable, PostgreSQL only
};

constexpr SchemaTable kTables[] = {
    {"archive_meta", "CREATE TABLE archive_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);", "",
     ""},
    {"results",
     "CREATE TABLE results ("
     " id @id@, digest TEXT NOT NULL UNIQUE, computer TEXT NOT NULL, user_name TEXT NOT NULL,"
     " run_time TEXT NOT NULL, variant TEXT NOT NULL, source_path TEXT NOT NULL,"
     " domain TEXT NOT NULL DEFAULT '', ended TEXT NOT NULL DEFAULT '',"
     " windows_name TEXT NOT NULL DEFAULT '', windows_version TEXT NOT NULL DEFAULT '',"
     " bitness @int@ NOT NULL DEFAULT 0, memory TEXT NOT NULL DEFAULT '',"
     " kv_size @int@ NOT NULL DEFAULT 0, added_at TEXT NOT NULL DEFAULT '');"
     "CREATE INDEX results_computer ON results (computer, run_time);",
     "", ""},
    // The .kv itself (NULL when only its path is kept), apart from the
    // facts so that listing results never reads it.
    {"result_files",
     "CREATE TABLE result_files ("
     " result_id @int@ PRIMARY KEY REFERENCES results (id) ON DELETE CASCADE, kv @blob@);",
     "", ""},
    {"products",
     "CREATE TABLE products ("
     " result_id @int@ NOT NULL REFERENCES results (id) ON DELETE CASCADE, name TEXT NOT NULL,"
     " version TEXT NOT NULL, folder TEXT NOT NULL, registry_key TEXT NOT NULL DEFAULT '',"
     " file_version TEXT NOT NULL DEFAULT '', name_key TEXT NOT NULL DEFAULT '',"
     " registry_key_key TEXT NOT NULL DEFAULT '');"
     "CREATE INDEX products_result ON products (result_id);",
     "", ""},
    // Each distinct node text once, under its digest (TextDigest): most
    // nodes of a computer's next result, and many of other computers', say
    // what they said before. SQLite keeps a text deflated (packed = 1) when
    // that makes it shorter (packed = 2, or 3 in pieces for a long one: on
    // its node's first text, base_id), PostgreSQL keeps it as it is (its
    // storage compresses long values itself), with a word index and a
    // trigram index.
    {"texts",
     "CREATE TABLE texts (id @id@, digest TEXT NOT NULL UNIQUE,"
     " packed @int@ NOT NULL DEFAULT 0, body TEXT NOT NULL, base_id @int@ REFERENCES texts (id));",
     "",
     "CREATE EXTENSION IF NOT EXISTS pg_trgm;"
     "CREATE INDEX texts_words ON texts USING gin (to_tsvector('simple', body));"
     "CREATE INDEX texts_trigrams ON texts USING gin (body gin_trgm_ops);"},
    // SQLite's full-text index of texts: FTS5 without a copy of the text
    // (the text is given with each insert) and without word positions or
    // sizes, which would take more room than the texts: it names the texts
    // that hold every word asked for, and finding reads their lines.
    {"texts_fts", "",
     "CREATE VIRTUAL TABLE texts_fts USING fts5 (body, content='', detail=none, columnsize=0,"
     " tokenize='unicode61 remove_diacritics 0');",
     ""},
    // A node's path ("Параметры программного обеспечения | ...") once,
    // with the text its later texts are packed on (SQLite).
    {"node_names",
     "CREATE TABLE node_names (id @id@, path TEXT NOT NULL UNIQUE,"
     " base_text_id @int@ REFERENCES texts (id));",
     "", ""},
    // Which text each catalogue node of a result shows: one row a node, in
    // the order of its key (on SQLite without a row number of its own).
    {"result_nodes",
     "CREATE TABLE result_nodes ("
     " result_id @int@ NOT NULL REFERENCES results (id) ON DELETE CASCADE,"
     " node_id @int@ NOT NULL REFERENCES node_names (id),"
     " text_id @int@ NOT NULL REFERENCES texts (id), PRIMARY KEY (result_id, node_id))"
     "@without_rowid@;"
     "CREATE INDEX result_nodes_text ON result_nodes (text_id);",
     "", ""},
    // Every node of every result with its text, as one row each; its id is
    // the result's number times 2^20 plus the node's.
    {"nodes",
     "CREATE VIEW nodes AS SELECT rn.result_id * 1048576 + rn.node_id AS id,"
     " rn.result_id AS result_id, nn.path AS node,"
     " @unpacked@ AS body FROM result_nodes rn JOIN node_names nn ON nn.id = rn.node_id"
     " JOIN texts t ON t.id = rn.text_id LEFT JOIN texts b ON b.id = t.base_id;",
     "", ""},
    // Inventory rows name their folder by number: a folder's path is kept
    // once, however many files and results list it.
    {"folders", "CREATE TABLE folders (id @id@, path TEXT NOT NULL UNIQUE);", "", ""},
    // A file as an inventory lists it (name, size, date, version, MD5,
    // folder), once however many results list it.
    {"files",
     "CREATE TABLE files (id @id@, name TEXT NOT NULL, size @int@ NOT NULL, date TEXT NOT NULL,"
     " version TEXT NOT NULL, md5 TEXT NOT NULL, folder_id @int@ NOT NULL REFERENCES folders (id),"
     " UNIQUE (md5, name, folder_id, size, date, version));"
     "CREATE INDEX files_name ON files (lower(name));",
     "", ""},
    {"inventory_rows",
     "CREATE TABLE inventory_rows ("
     " result_id @int@ NOT NULL REFERENCES results (id) ON DELETE CASCADE,"
     " node_index @int@ NOT NULL, file_id @int@ NOT NULL REFERENCES files (id),"
     " PRIMARY KEY (result_id, node_index, file_id))@without_rowid@;"
     "CREATE INDEX inventory_rows_file ON inventory_rows (file_id);",
     "", ""},
    // Every inventory row of every result, as one row each.
    {"inventory",
     "CREATE VIEW inventory AS SELECT ir.result_id AS result_id, ir.node_index AS node_index,"
     " f.name AS name, f.size AS size, f.date AS date, f.version AS version, f.md5 AS md5,"
     " f.folder_id AS folder_id FROM inventory_rows ir JOIN files f ON f.id = ir.file_id;",
     "", ""},
    {"hotfixes",
     "CREATE TABLE hotfixes ("
     " result_id @int@ NOT NULL REFERENCES results (id) ON DELETE CASCADE, file TEXT NOT NULL,"
     " folder TEXT NOT NULL, label TEXT NOT NULL);"
     "CREATE INDEX hotfixes_result ON hotfixes (result_id);",
     "", ""},
    // The catalogue nodes that changed between a computer's result and the
    // one before it, as the comparison found them ("#" and their numbers in
    // node_names, blank-separated; before version 4 their names joined by a
    // line feed), kept so that a history is read rather than compared again.
    {"result_changes",
     "CREATE TABLE result_changes ("
     " result_id @int@ NOT NULL REFERENCES results (id) ON DELETE CASCADE,"
     " previous_id @int@ NOT NULL REFERENCES results (id) ON DELETE CASCADE,"
     " changed TEXT NOT NULL, PRIMARY KEY (result_id, previous_id));",
     "", ""},
};

// One step from an older version: statements before the new tables are
// created (portable, then the engine's own), the tables it adds (names of
// kTables, blank-separated), and statements after (likewise).
struct Migration {
  int from;
  const char* before;
  const char* before_sqlite;
  const char* before_postgres;
  const char* new_tables;
  const char* after;
  const char* after_sqlite;
  const char* after_postgres;
};

constexpr Migration kMigrations[] = {
    // Version 1 kept the .kv in results, node texts without a full-text
    // index, and neither inventories nor HotFix lists nor Windows facts.
    // Its node texts and inventory rows take version 2's shape here, which
    // the next step turns into the current one.
    {1,
     "ALTER TABLE results ADD COLUMN domain TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE results ADD COLUMN ended TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE results ADD COLUMN windows_name TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE results ADD COLUMN windows_version TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE results ADD COLUMN bitness @int@ NOT NULL DEFAULT 0;"
     "ALTER TABLE results ADD COLUMN memory TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE results ADD COLUMN kv_size @int@ NOT NULL DEFAULT 0;"
     "ALTER TABLE results ADD COLUMN added_at TEXT NOT NULL DEFAULT '';"
     "CREATE INDEX results_computer ON results (computer, run_time);"
     "ALTER TABLE products ADD COLUMN registry_key TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE products ADD COLUMN file_version TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE products ADD COLUMN name_key TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE products ADD COLUMN registry_key_key TEXT NOT NULL DEFAULT '';"
     "UPDATE products SET name_key = lower(name);"
     "CREATE INDEX products_result ON products (result_id);",
     "", "", "result_files folders hotfixes",
     "INSERT INTO result_files (result_id, kv) SELECT id, kv FROM results;"
     "ALTER TABLE results DROP COLUMN kv;"
     "CREATE TABLE nodes (id @id@, result_id @int@ NOT NULL, node TEXT NOT NULL,"
     " body TEXT NOT NULL);"
     "INSERT INTO nodes (result_id, node, body) SELECT result_id, node, body FROM node_texts;"
     "DROP TABLE node_texts;"
     "CREATE TABLE inventory (result_id @int@ NOT NULL, node_index @int@ NOT NULL,"
     " name TEXT NOT NULL, size @int@ NOT NULL, date TEXT NOT NULL, version TEXT NOT NULL,"
     " md5 TEXT NOT NULL, folder_id @int@ NOT NULL);",
     "", ""},
    // Version 2 kept a copy of each node's text per result, and each
    // inventory row whole per result.
    {2, "ALTER TABLE nodes RENAME TO nodes_v2; ALTER TABLE inventory RENAME TO inventory_v2;",
     "DROP TRIGGER IF EXISTS nodes_fts_add; DROP TRIGGER IF EXISTS nodes_fts_remove;"
     "DROP TABLE IF EXISTS nodes_fts;",
     "DROP INDEX IF EXISTS nodes_words; DROP INDEX IF EXISTS nodes_trigrams;"
     "CREATE FUNCTION kv_text_digest (body TEXT) RETURNS TEXT"
     " AS 'SELECT upper(left(md5(body), 16))' LANGUAGE SQL IMMUTABLE;",
     "texts node_names result_nodes nodes files inventory_rows inventory result_changes",
     "INSERT INTO node_names (path) SELECT DISTINCT node FROM nodes_v2;"
     "INSERT INTO texts (digest, packed, body)"
     " SELECT DISTINCT kv_text_digest(body), 0, body FROM nodes_v2;"
     "INSERT INTO result_nodes (result_id, node_id, text_id)"
     " SELECT n.result_id, nn.id, min(t.id) FROM nodes_v2 n JOIN node_names nn ON nn.path = n.node"
     " JOIN texts t ON t.digest = kv_text_digest(n.body) GROUP BY n.result_id, nn.id;"
     "DROP TABLE nodes_v2;"
     "INSERT INTO files (name, size, date, version, md5, folder_id)"
     " SELECT DISTINCT name, size, date, version, md5, folder_id FROM inventory_v2;"
     "INSERT INTO inventory_rows (result_id, node_index, file_id)"
     " SELECT DISTINCT i.result_id, i.node_index, f.id FROM inventory_v2 i JOIN files f"
     " ON f.md5 = i.md5 AND f.name = i.name AND f.folder_id = i.folder_id AND f.size = i.size"
     " AND f.date = i.date AND f.version = i.version;"
     "DROP TABLE inventory_v2;",
     "", "DROP FUNCTION kv_text_digest (TEXT);"},
    // Version 3 numbered each node and inventory row of a result and kept
    // an index by result beside each table; its full-text index on SQLite
    // kept every word's positions, and is made anew from the texts
    // (kv_unpack_text is this program's).
    {3,
     "DROP VIEW IF EXISTS nodes; DROP VIEW IF EXISTS inventory;"
     "DROP INDEX IF EXISTS result_nodes_result; DROP INDEX IF EXISTS result_nodes_text;"
     "DROP INDEX IF EXISTS inventory_rows_result; DROP INDEX IF EXISTS inventory_rows_file;"
     "ALTER TABLE result_nodes RENAME TO result_nodes_v3;"
     "ALTER TABLE inventory_rows RENAME TO inventory_rows_v3;",
     "DROP TABLE IF EXISTS texts_fts;", "", "result_nodes nodes inventory_rows inventory texts_fts",
     "INSERT INTO result_nodes (result_id, node_id, text_id)"
     " SELECT result_id, node_id, min(text_id) FROM result_nodes_v3 GROUP BY result_id, node_id;"
     "DROP TABLE result_nodes_v3;"
     "INSERT INTO inventory_rows (result_id, node_index, file_id)"
     " SELECT DISTINCT result_id, node_index, file_id FROM inventory_rows_v3;"
     "DROP TABLE inventory_rows_v3;",
     "INSERT INTO texts_fts (rowid, body) SELECT t.id, kv_unpack_text(t.packed, t.body,"
     " b.packed, b.body) FROM texts t LEFT JOIN texts b ON b.id = t.base_id;",
     ""},
};

void Replace(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string TableSql(Engine engine, const SchemaTable& table) {
  return EngineSql(engine, std::string(table.portable) +
                               (engine == Engine::kSqlite ? table.sqlite : table.postgres));
}

Status CreateAll(SqlDatabase& db) {
  std::string script;
  for (const SchemaTable& table : kTables) script += TableSql(db.engine(), table);
  return db.Execute(script);
}

// Runs script unless it is empty (which PostgreSQL refuses as a statement).
Status ExecuteAny(SqlDatabase& db, const std::string& script) {
  return script.empty() ? Status::OK() : db.Execute(script);
}

Status Migrate(SqlDatabase& db, const Migration& step) {
  const bool sqlite = db.engine() == Engine::kSqlite;
  const std::string before =
      std::string(step.before) + (sqlite ? step.before_sqlite : step.before_postgres);
  if (Status done = ExecuteAny(db, EngineSql(db.engine(), before)); !done.ok()) return done;
  const std::string added = std::string(" ") + step.new_tables + " ";
  for (const SchemaTable& table : kTables) {
    if (added.find(std::string(" ") + table.name + " ") == std::string::npos) continue;
    if (Status done = ExecuteAny(db, TableSql(db.engine(), table)); !done.ok()) return done;
  }
  const std::string after =
      std::string(step.after) + (sqlite ? step.after_sqlite : step.after_postgres);
  return ExecuteAny(db, EngineSql(db.engine(), after));
}

Status WriteVersion(SqlDatabase& db, bool first) {
  const std::string sql =
      first ? "INSERT INTO archive_meta (name, value) VALUES ('schema_version', ?)"
            : "UPDATE archive_meta SET value = ? WHERE name = 'schema_version'";
  return db.Query(sql, {SqlValue::Text(std::to_string(kArchiveSchemaVersion))}, nullptr);
}

Status PrepareLocked(SqlDatabase& db, int* found) {
  if (db.engine() == Engine::kPostgres) {
    // Two processes opening a new server archive at once: the second waits
    // here and then finds the tables made.
    if (Status locked = db.Query("SELECT pg_advisory_xact_lock(2024061701)", {}, nullptr);
        !locked.ok())
      return locked;
  }
  if (Status read = ReadSchemaVersion(db, found); !read.ok()) return read;
  if (*found == kArchiveSchemaVersion) return Status::OK();
  if (*found > kArchiveSchemaVersion) {
    return Status::NotSupported("the archive has schema version " + std::to_string(*found) +
                                "; this program knows versions up to " +
                                std::to_string(kArchiveSchemaVersion));
  }
  if (*found == 0) {
    if (Status made = CreateAll(db); !made.ok()) return made;
    return WriteVersion(db, true);
  }
  for (const Migration& step : kMigrations) {
    if (step.from < *found) continue;
    if (Status done = Migrate(db, step); !done.ok()) {
      return Status::IOError("cannot migrate the archive from schema version " +
                             std::to_string(step.from) + ": " + done.message());
    }
  }
  return WriteVersion(db, false);
}

}  // namespace

std::string EngineSql(Engine engine, const std::string& portable) {
  std::string text = portable;
  const bool sqlite = engine == Engine::kSqlite;
  Replace(text, "@id@", sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY");
  Replace(text, "@int@", sqlite ? "INTEGER" : "BIGINT");
  Replace(text, "@blob@", sqlite ? "BLOB" : "BYTEA");
  Replace(text, "@without_rowid@", sqlite ? " WITHOUT ROWID" : "");
  // SQLite's connection has kv_unpack_text (sqlite_database.cc);
  // PostgreSQL keeps texts unpacked.
  Replace(text, "@unpacked@",
          sqlite ? "kv_unpack_text(t.packed, t.body, b.packed, b.body)" : "t.body");
  return text;
}

Status ReadSchemaVersion(SqlDatabase& db, int* version) {
  *version = 0;
  const std::string exists =
      db.engine() == Engine::kSqlite
          ? "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'archive_meta'"
          : "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND "
            "tablename = 'archive_meta'";
  std::vector<SqlRow> rows;
  if (Status read = db.Query(exists, {}, &rows); !read.ok()) return read;
  if (rows.empty() || rows[0][0].value_or("0") == "0") return Status::OK();
  rows.clear();
  if (Status read =
          db.Query("SELECT value FROM archive_meta WHERE name = 'schema_version'", {}, &rows);
      !read.ok())
    return read;
  if (rows.empty() || !rows[0][0]) return Status::Corruption("the archive has no schema version");
  try {
    *version = std::stoi(*rows[0][0]);
  } catch (const std::exception&) {
    return Status::Corruption("the archive's schema version is \"" + *rows[0][0] + "\"");
  }
  return Status::OK();
}

Status PrepareSchema(SqlDatabase& db, int* found) {
  if (Status begun = db.Begin(); !begun.ok()) return begun;
  Status prepared = PrepareLocked(db, found);
  if (prepared.ok()) prepared = db.Commit();
  if (!prepared.ok()) db.Rollback();
  return prepared;
}

namespace {

// The text of a node as one JSON array of its lines, for SQLite's
// json_each: json_quote escapes the text, and each line break, first turned
// into a private-use character that json_quote leaves alone, closes one
// string and opens the next.
constexpr char kSqliteLinesArray[] =
    "'[' || replace(json_quote(replace(n.body, char(10), char(57344))), char(57344), '\",\"')"
    " || ']'";

}  // namespace

Status CreateRuleViews(SqlDatabase& db) {
  const bool sqlite = db.engine() == Engine::kSqlite;
  const std::string lines =
      sqlite ? "CREATE TEMP VIEW IF NOT EXISTS node_lines AS SELECT n.result_id AS result_id,"
               " n.node AS node, CAST(j.key AS INTEGER) + 1 AS line_no, j.value AS line"
               " FROM nodes n, json_each(" +
                   std::string(kSqliteLinesArray) + ") j;"
             : "CREATE OR REPLACE TEMP VIEW node_lines AS SELECT n.result_id AS result_id,"
               " n.node AS node, l.line_no AS line_no, l.line AS line FROM nodes n"
               " CROSS JOIN LATERAL unnest(string_to_array(n.body, chr(10)))"
               " WITH ORDINALITY AS l (line, line_no);";
  const std::string files =
      std::string(sqlite ? "CREATE TEMP VIEW IF NOT EXISTS" : "CREATE OR REPLACE TEMP VIEW") +
      " inventory_files AS SELECT i.result_id AS result_id, i.node_index AS node_index,"
      " i.name AS name, i.size AS size, i.date AS date, i.version AS version, i.md5 AS md5,"
      " f.path AS folder FROM inventory i JOIN folders f ON f.id = i.folder_id;";
  return db.Execute(lines + files);
}

}  // namespace kv
