// Running the rules over an archive: each rule's SELECT once, each row a
// finding with its evidence, its node and its advice.

#ifndef KVINTA_KNOWN_PROBLEMS_RULE_RUNNER_H_
#define KVINTA_KNOWN_PROBLEMS_RULE_RUNNER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "known_problems/rule_set.h"

namespace kv {

struct Finding {
  size_t rule = 0;  // index into the RuleSet's rules
  int64_t result_id = 0;
  std::string evidence;
  std::string node;    // path of captions, as `show` takes it
  std::string advice;  // the rule's advice with the evidence put in
};

struct CheckReport {
  // Most serious first; within a severity in rule order, then by result.
  std::vector<Finding> findings;
  std::vector<RuleRefusal> refusals;  // the set's, then those whose query failed
};

// Runs one rule's SELECT, reading only, and appends its rows.
using RuleQuery = std::function<Status(const std::string& sql, std::vector<SqlRow>* rows)>;

// Runs every rule of set through query (only the rule with the id only,
// when not empty) into *report. A rule whose query fails is refused with
// the engine's reason; the others still run.
void RunRules(const RuleQuery& query, const RuleSet& set, const std::string& only,
              CheckReport* report);
// The same over an archive.
void RunRules(ArchiveStore& store, const RuleSet& set, const std::string& only,
              CheckReport* report);

// How many findings of each severity: "ошибок N, предупреждений N,
// сведений N".
std::string CountsText(const RuleSet& set, const std::vector<Finding>& findings);

// True when some finding is at least as serious as threshold.
bool HasFindingAtOrAbove(const RuleSet& set, const CheckReport& report, Severity threshold);

}  // namespace kv

#endif  // KVINTA_KNOWN_PROBLEMS_RULE_RUNNER_H_
