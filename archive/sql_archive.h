// The archive over an SQL database: the schema of schema.cc, each query
// written once for both engines.

#ifndef KVINTA_ARCHIVE_SQL_ARCHIVE_H_
#define KVINTA_ARCHIVE_SQL_ARCHIVE_H_

#include <memory>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "archive/sql_database.h"

namespace kv {

class SqlArchive : public ArchiveStore {
 public:
  // db already holds the current schema (PrepareSchema).
  SqlArchive(std::unique_ptr<SqlDatabase> db, Text& text) : db_(std::move(db)), text_(text) {}

  int SchemaVersion() override;
  Status Add(const ArchivedResult& result, AddOutcome* outcome, int64_t* id) override;
  Status List(const ListFilter& filter, std::vector<ResultSummary>* out) override;
  Status Get(int64_t id, ResultSummary* out) override;
  Status ReadKv(int64_t id, std::string* bytes) override;
  Status Find(const std::string& text, const std::string& node,
              std::vector<FoundLine>* out) override;
  Status Versions(const std::string& product, std::vector<VersionUse>* out) override;
  Status FindFile(const std::string& name_or_md5, std::vector<FileHolding>* out) override;
  Status Select(const std::string& sql, std::vector<SqlRow>* rows) override;

 private:
  Status Run(const std::string& portable, const std::vector<SqlValue>& params,
             std::vector<SqlRow>* rows = nullptr);
  Status AddLocked(const ArchivedResult& result, AddOutcome* outcome, int64_t* id);
  Status FolderId(const std::string& path, int64_t* id);

  std::unique_ptr<SqlDatabase> db_;
  Text& text_;
  bool rule_views_made_ = false;
};

}  // namespace kv

#endif  // KVINTA_ARCHIVE_SQL_ARCHIVE_H_
