// One or two results as the rules read them, in an SQLite database held in
// memory: the tables and views an archive shows the rules (results,
// products, hotfixes, nodes, node_lines, inventory_files) with the same
// names and columns, here as plain tables filled straight from what was
// read of each result. Checking a result needs nothing of what an archive
// does to keep many results small and searchable (digests, deflated and
// shared texts, the full-text index), so none of it is done.

#ifndef KVINTA_KNOWN_PROBLEMS_RESULT_TABLES_H_
#define KVINTA_KNOWN_PROBLEMS_RESULT_TABLES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archived_result.h"
#include "archive/sql_database.h"
#include "platform/status.h"

namespace kv {

class ResultTables {
 public:
  // An empty set of tables in memory.
  [[nodiscard]] static Status Open(std::unique_ptr<ResultTables>* tables);

  // Adds result; *id is its number in the tables (1, 2, ...).
  [[nodiscard]] Status Add(const ArchivedResult& result, int64_t* id);

  // Runs one SELECT of a rule and appends its rows. It reads only: a
  // statement that would write fails.
  [[nodiscard]] Status Select(const std::string& sql, std::vector<SqlRow>* rows);

 private:
  explicit ResultTables(std::unique_ptr<SqlDatabase> db) : db_(std::move(db)) {}
  Status AddLocked(const ArchivedResult& result, int64_t id);

  std::unique_ptr<SqlDatabase> db_;
  int64_t next_id_ = 1;
};

}  // namespace kv

#endif  // KVINTA_KNOWN_PROBLEMS_RESULT_TABLES_H_
