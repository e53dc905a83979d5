/*
 * Holds results in a private in-memory SQLite database whose tables the rules query with SQL. Open
 * creates the schema and must succeed before anything else, since it hands out the object. Add
 * then writes one result across all the tables inside a transaction, tying its rows together by a
 * result id, and Select runs a rule's statement with writing switched off for its duration. Both
 * share one connection, so Select has to switch writing back on before another Add can work.
 */
#include "known_problems/result_tables.h"

#include <string_view>

namespace kv {
namespace {

// The names and columns the rules are written against, as an archive shows
// them (see ArchiveStore::Select), with their types, so that comparisons
// of numbers behave alike.
constexpr char kSchema[] =
    "CREATE TABLE results (id INTEGER PRIMARY KEY, digest TEXT NOT NULL, computer TEXT NOT NULL,"
    " user_name TEXT NOT NULL, run_time TEXT NOT NULL, variant TEXT NOT NULL,"
    " source_path TEXT NOT NULL, domain TEXT NOT NULL, ended TEXT NOT NULL,"
    " windows_name TEXT NOT NULL, windows_version TEXT NOT NULL, bitness INTEGER NOT NULL,"
    " memory TEXT NOT NULL, kv_size INTEGER NOT NULL);"
    "CREATE TABLE products (result_id INTEGER NOT NULL, name TEXT NOT NULL,"
    " version TEXT NOT NULL, folder TEXT NOT NULL, registry_key TEXT NOT NULL,"
    " file_version TEXT NOT NULL);"
    "CREATE TABLE hotfixes (result_id INTEGER NOT NULL, file TEXT NOT NULL,"
    " folder TEXT NOT NULL, label TEXT NOT NULL);"
    "CREATE TABLE nodes (id INTEGER PRIMARY KEY, result_id INTEGER NOT NULL,"
    " node TEXT NOT NULL, body TEXT NOT NULL);"
    "CREATE TABLE node_lines (result_id INTEGER NOT NULL, node TEXT NOT NULL,"
    " line_no INTEGER NOT NULL, line TEXT NOT NULL);"
    "CREATE TABLE inventory_files (result_id INTEGER NOT NULL, node_index INTEGER NOT NULL,"
    " name TEXT NOT NULL, size INTEGER NOT NULL, date TEXT NOT NULL, version TEXT NOT NULL,"
    " md5 TEXT NOT NULL, folder TEXT NOT NULL);";

}  // namespace

// *tables is assigned only once the schema exists; on failure the database is closed with the
// local pointer and the caller's pointer stays as it was.
Status ResultTables::Open(std::unique_ptr<ResultTables>* tables) {
  std::unique_ptr<SqlDatabase> db;
  if (Status opened = OpenSqliteDatabase(":memory:", &db); !opened.ok()) return opened;
  if (Status made = db->Execute(kSchema); !made.ok()) return made;
  tables->reset(new ResultTables(std::move(db)));
  return Status::OK();
}

// The id is handed out before the insert, but next_id_ moves on only after a successful commit. A
// failed Add therefore leaves no rows, and the next one reuses the same number, so ids stay
// consecutive in the order of successful calls. On failure *id must not be used.
Status ResultTables::Add(const ArchivedResult& result, int64_t* id) {
  *id = next_id_;
  if (Status begun = db_->Begin(); !begun.ok()) return begun;
  Status added = AddLocked(result, *id);
  // A failing commit lands in the same rollback as a failing insert, so the connection is not left
  // inside an open transaction.
  if (added.ok()) added = db_->Commit();
  if (!added.ok()) {
    db_->Rollback();
    return added;
  }
  ++next_id_;
  return Status::OK();
}

// Must run inside the transaction Add has begun, because it returns at the first failed insert and
// leaves earlier rows for the caller to roll back. Each loop tests done before its next insert,
// and a failure in a loop's last pass is caught by the next non-empty loop or by the final return.
Status ResultTables::AddLocked(const ArchivedResult& result, int64_t id) {
  const ResultFacts& f = result.facts;
  const SqlValue result_id = SqlValue::Integer(id);
  // The columns are named in a different order from the schema, so the values must follow this
  // list, not the CREATE TABLE text.
  Status done = db_->Query(
      "INSERT INTO results (id, digest, computer, user_name, domain, run_time, variant, ended,"
      " windows_name, windows_version, bitness, memory, source_path, kv_size)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {result_id, SqlValue::Text(result.digest), SqlValue::Text(f.computer), SqlValue::Text(f.user),
       SqlValue::Text(f.domain), SqlValue::Text(f.run_time), SqlValue::Text(f.variant),
       SqlValue::Text(f.ended), SqlValue::Text(f.windows_name), SqlValue::Text(f.windows_version),
       SqlValue::Integer(f.bitness), SqlValue::Text(f.memory), SqlValue::Text(result.source_path),
       SqlValue::Integer(result.kv_size)},
      nullptr);
  for (const ProductFound& p : result.products) {
    if (!done.ok()) return done;
    done = db_->Query(
        "INSERT INTO products (result_id, name, registry_key, version, file_version, folder)"
        " VALUES (?, ?, ?, ?, ?, ?)",
        {result_id, SqlValue::Text(p.name), SqlValue::Text(p.registry_key),
         SqlValue::Text(p.version), SqlValue::Text(p.file_version), SqlValue::Text(p.folder)},
        nullptr);
  }
  for (const HotFixRow& h : result.hotfixes) {
    if (!done.ok()) return done;
    done = db_->Query(
        "INSERT INTO hotfixes (result_id, file, folder, label) VALUES (?, ?, ?, ?)",
        {result_id, SqlValue::Text(h.file), SqlValue::Text(h.folder), SqlValue::Text(h.label)},
        nullptr);
  }
  for (const NodeText& n : result.nodes) {
    if (!done.ok()) return done;
    // No id is given, so SQLite assigns the INTEGER PRIMARY KEY itself.
    done = db_->Query("INSERT INTO nodes (result_id, node, body) VALUES (?, ?, ?)",
                      {result_id, SqlValue::Text(n.node), SqlValue::Text(n.body)}, nullptr);
    // Every line feed ends a line, as the archive's node_lines splits a
    // text: a text that ends with one has an empty last line.
    std::string_view rest = n.body;
    for (int64_t line_no = 1; done.ok(); ++line_no) {
      const size_t end = rest.find('\n');
      done =
          db_->Query("INSERT INTO node_lines (result_id, node, line_no, line) VALUES (?, ?, ?, ?)",
                     {result_id, SqlValue::Text(n.node), SqlValue::Integer(line_no),
                      SqlValue::Text(std::string(rest.substr(0, end)))},
                     nullptr);
      // Must come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and insert
      // the last line again and again.
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  for (const InventoryEntry& row : result.inventory) {
    if (!done.ok()) return done;
    done = db_->Query(
        "INSERT INTO inventory_files (result_id, node_index, name, size, date, version, md5,"
        " folder) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {result_id, SqlValue::Integer(row.node_index), SqlValue::Text(row.name),
         SqlValue::Integer(row.size), SqlValue::Text(row.date), SqlValue::Text(row.version),
         SqlValue::Text(row.md5), SqlValue::Text(row.folder)},
        nullptr);
  }
  return done;
}

Status ResultTables::Select(const std::string& sql, std::vector<SqlRow>* rows) {
  // The statement comes from a rule file: whatever it says, it must not
  // change the tables.
  if (Status begun = db_->Execute("PRAGMA query_only = 1"); !begun.ok()) return begun;
  Status read = db_->Query(sql, {}, rows);
  // Runs even when the query failed, since a connection left in query_only mode would refuse the
  // inserts of a later Add.
  const Status ended = db_->Execute("PRAGMA query_only = 0");
  // The query's own error takes precedence; a failure to leave query_only mode is reported only
  // when the query itself succeeded.
  if (read.ok() && !ended.ok()) read = ended;
  return read;
}

}  // namespace kv
