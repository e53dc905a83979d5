// The archive over an SQL database: the schema of schema.cc, each query
// written once for both engines.

#ifndef KVINTA_ARCHIVE_SQL_ARCHIVE_H_
#define KVINTA_ARCHIVE_SQL_ARCHIVE_H_

#include <map>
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
  Status NodeTexts(int64_t result_id, std::map<std::string, int64_t>* texts) override;
  Status GetChanges(int64_t result_id, int64_t previous_id, bool* found,
                    std::vector<std::string>* changed) override;
  Status PutChanges(int64_t result_id, int64_t previous_id,
                    const std::vector<std::string>& changed) override;

 private:
  Status Run(const std::string& portable, const std::vector<SqlValue>& params,
             std::vector<SqlRow>* rows = nullptr);
  Status AddLocked(const ArchivedResult& result, AddOutcome* outcome, int64_t* id);
  // The id of the row of table whose column holds value, the row added
  // when missing; known remembers ids found in this transaction.
  Status InternId(const std::string& table, const std::string& column, const std::string& value,
                  std::map<std::string, int64_t>* known, int64_t* id);
  // The id the text body of node node_id is stored under, stored (and
  // indexed) when new.
  Status TextId(int64_t node_id, const std::string& body, std::map<std::string, int64_t>* known,
                int64_t* id);
  // A base text as it was given, read once.
  Status BaseText(int64_t base_id, std::string* body);
  // The id of an inventory's file, stored when new.
  Status FileId(const InventoryEntry& row, int64_t folder_id, std::map<std::string, int64_t>* known,
                int64_t* id);
  // A stored text as it was given.
  Status ReadText(int64_t text_id, std::string* body);

  std::unique_ptr<SqlDatabase> db_;
  Text& text_;
  bool rule_views_made_ = false;
  // Base texts read so far (they never change once committed).
  std::map<int64_t, std::string> bases_;
};

}  // namespace kv

#endif  // KVINTA_ARCHIVE_SQL_ARCHIVE_H_
