// Checking results: each is read as `archive add` reads it, into tables in
// memory that show the rules what an archive shows them, and the rules run
// there as they run over an archive.

#ifndef KVINTA_KNOWN_PROBLEMS_RESULT_CHECK_H_
#define KVINTA_KNOWN_PROBLEMS_RESULT_CHECK_H_

#include <string>
#include <vector>

#include "known_problems/rule_runner.h"
#include "platform/platform.h"

namespace kv {

// Checks the .kv host_file with set into *report. Fails (and runs no rule)
// when the file cannot be read as a result; the status says why.
[[nodiscard]] Status CheckResultFile(Platform& platform, const std::string& host_file,
                                     const RuleSet& set, CheckReport* report);

// Checks the results opened into folders (Windows paths: slot folders, or
// results' folders in the cache) with set into *report; a finding's
// result_id is its folder's place in folders, from 1. Fails (and runs no
// rule) when a folder holds no result.
[[nodiscard]] Status CheckResultFolders(Platform& platform, const std::vector<std::string>& folders,
                                        const RuleSet& set, CheckReport* report);

}  // namespace kv

#endif  // KVINTA_KNOWN_PROBLEMS_RESULT_CHECK_H_
