// The archive of results: the port the front ends use. One implementation
// (SqlArchive) over two engines, SQLite and PostgreSQL; OpenArchive picks
// the engine from the location.

#ifndef KVINTA_ARCHIVE_ARCHIVE_STORE_H_
#define KVINTA_ARCHIVE_ARCHIVE_STORE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/archived_result.h"
#include "archive/sql_database.h"
#include "platform/status.h"
#include "platform/text.h"

namespace kv {

// One archived result as lists show it.
struct ResultSummary {
  int64_t id = 0;
  std::string digest;
  std::string source_path;
  int64_t kv_size = 0;
  bool kv_kept = false;  // the .kv's bytes are in the archive
  ResultFacts facts;
};

struct ListFilter {
  std::string computer;  // exact, letter case ignored; empty: any
  std::string product;   // catalogue name or registry key, letter case ignored
  std::string since;     // run_time >= since (a date or date and time)
  std::string until;     // run_time <= until (a date covers its whole day)
};

// A line of a node's text where the searched text occurs.
struct FoundLine {
  int64_t result_id = 0;
  std::string computer;
  std::string run_time;
  std::string node;
  std::string line;
};

// A product version in use.
struct VersionUse {
  std::string product;
  std::string version;
  std::string file_version;
  int64_t computers = 0;
  int64_t latest_result = 0;
  std::string latest_run_time;
  std::string latest_computer;
};

// A result that holds a file of an inventory.
struct FileHolding {
  int64_t result_id = 0;
  std::string computer;
  std::string run_time;
  std::string name;
  int64_t size = 0;
  std::string version;
  std::string md5;
  std::string folder;
};

enum class AddOutcome { kStored, kAlreadyThere };

class ArchiveStore {
 public:
  virtual ~ArchiveStore() = default;

  // The schema version the archive holds (the current one once opened).
  virtual int SchemaVersion() = 0;

  // Stores result in one transaction: on any failure nothing of it stays.
  // A result whose digest is already archived is not stored again:
  // *outcome says which, *id is the archived result's id.
  [[nodiscard]] virtual Status Add(const ArchivedResult& result, AddOutcome* outcome,
                                   int64_t* id) = 0;

  // Results matching filter, in run-time order (then id).
  [[nodiscard]] virtual Status List(const ListFilter& filter, std::vector<ResultSummary>* out) = 0;

  // One result; NotFound when no result has the id.
  [[nodiscard]] virtual Status Get(int64_t id, ResultSummary* out) = 0;

  // The archived .kv's bytes; NotFound when only its path was kept.
  [[nodiscard]] virtual Status ReadKv(int64_t id, std::string* bytes) = 0;

  // Lines of node texts holding text (letter case ignored), optionally of
  // nodes whose path holds node; in run-time order.
  [[nodiscard]] virtual Status Find(const std::string& text, const std::string& node,
                                    std::vector<FoundLine>* out) = 0;

  // The versions of product (catalogue name or registry key, letter case
  // ignored) in use, counting each computer once by its latest result.
  [[nodiscard]] virtual Status Versions(const std::string& product,
                                        std::vector<VersionUse>* out) = 0;

  // Inventory rows whose file name equals name_or_md5 (letter case
  // ignored) or whose MD5 does.
  [[nodiscard]] virtual Status FindFile(const std::string& name_or_md5,
                                        std::vector<FileHolding>* out) = 0;

  // Runs one SELECT written for both engines (the known-problem rules) and
  // appends its rows. It reads only: a statement that would write fails.
  // Besides the tables it sees the views the rules are written against:
  // node_lines (result_id, node, line_no, line: each line of a node's text,
  // from 1) and inventory_files (result_id, node_index, name, size, date,
  // version, md5, folder). strpos(text, part) gives part's place in text
  // (from 1; 0 when absent) on both engines.
  [[nodiscard]] virtual Status Select(const std::string& sql, std::vector<SqlRow>* rows) = 0;

  // Each catalogue node of result id with the number of the text it shows:
  // two results whose node shows the same number show the same text.
  [[nodiscard]] virtual Status NodeTexts(int64_t result_id,
                                         std::map<std::string, int64_t>* texts) = 0;

  // The nodes the comparison found changed from previous_id to result_id,
  // when kept (*found); PutChanges keeps them.
  [[nodiscard]] virtual Status GetChanges(int64_t result_id, int64_t previous_id, bool* found,
                                          std::vector<std::string>* changed) = 0;
  [[nodiscard]] virtual Status PutChanges(int64_t result_id, int64_t previous_id,
                                          const std::vector<std::string>& changed) = 0;
};

// Opens the archive at location: a "postgresql://" (or "postgres://") URL
// names a server, anything else an SQLite file (created with its folder
// when missing). Migrates an older schema. text folds letter case (Cyrillic
// included) for the queries that ignore it; it must outlive the store.
[[nodiscard]] Status OpenArchive(const std::string& location, Text& text,
                                 std::unique_ptr<ArchiveStore>* store);

}  // namespace kv

#endif  // KVINTA_ARCHIVE_ARCHIVE_STORE_H_
