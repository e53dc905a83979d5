// Checking one .kv: it is read as `archive add` reads it into an archive
// held in memory, and the rules run there as they run over an archive.

#ifndef KVINTA_KNOWN_PROBLEMS_RESULT_CHECK_H_
#define KVINTA_KNOWN_PROBLEMS_RESULT_CHECK_H_

#include <string>

#include "known_problems/rule_runner.h"
#include "platform/platform.h"

namespace kv {

// Checks the .kv host_file with set into *report. Fails (and runs no rule)
// when the file cannot be read as a result; the status says why.
[[nodiscard]] Status CheckResultFile(Platform& platform, const std::string& host_file,
                                     const RuleSet& set, CheckReport* report);

}  // namespace kv

#endif  // KVINTA_KNOWN_PROBLEMS_RESULT_CHECK_H_
