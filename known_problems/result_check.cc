/*
 * Runs a rule set over results held in temporary in-memory tables. A single file is first checked,
 * then opened through the result cache into a folder, and from there takes the same path as a list
 * of folders. Every folder is read and added before the rules run once over them all, so an
 * unreadable or empty one ends the check with no rule run.
 */
#include "known_problems/result_check.h"

#include <memory>

#include "archive/result_reader.h"
#include "known_problems/result_tables.h"
#include "results/result_cache.h"

namespace kv {

Status CheckResultFile(Platform& platform, const std::string& host_file, const RuleSet& set,
                       CheckReport* report) {
  std::string why;
  if (!CheckResultFile(host_file, &why)) return Status::Corruption(why);
  ResultCache cache(platform);
  std::string folder;
  if (!cache.Open(host_file, &folder, &why)) return Status::Corruption(why);
  Status checked = CheckResultFolders(platform, {folder}, set, report);
  // The file, not the cache's folder it was extracted into, is what the
  // user named.
  if (checked.IsCorruption())
    return Status::Corruption(host_file + ": no catalogue node has content; not a result");
  return checked;
}

Status CheckResultFolders(Platform& platform, const std::vector<std::string>& folders,
                          const RuleSet& set, CheckReport* report) {
  std::unique_ptr<ResultTables> tables;
  if (Status opened = ResultTables::Open(&tables); !opened.ok()) return opened;
  for (const std::string& folder : folders) {
    ArchivedResult result;
    ReadArchivedResult(platform, folder, &result);
    // A result counts as present if it has either node texts or inventory rows; only when both are
    // missing is the folder refused.
    if (result.nodes.empty() && result.inventory.empty())
      return Status::Corruption(folder + ": no catalogue node has content; not a result");
    int64_t id = 0;
    if (Status added = tables->Add(result, &id); !added.ok()) return added;
  }
  RunRules([&tables](const std::string& sql,
                     std::vector<SqlRow>* rows) { return tables->Select(sql, rows); },
           set, "", report);
  return Status::OK();
}

}  // namespace kv
