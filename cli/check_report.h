// How kvinta-cli check and archive check show findings: text for a
// reader, JSON for scripts, a self-contained page; and the rules they run.

#ifndef KVINTA_CLI_CHECK_REPORT_H_
#define KVINTA_CLI_CHECK_REPORT_H_

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "known_problems/rule_runner.h"

namespace kv::cli {

// The built-in rules, or those of the folder dir when it is not empty. On
// failure prints "kvinta-cli: " and the reason on err and returns false.
bool LoadRulesOrReport(const std::string& dir, std::ostream& err, RuleSet* set);

// Each refused rule on its own line: its file, id and reason.
void PrintRefusals(std::ostream& err, const CheckReport& report);

// The findings of one result, most serious first, then the counts.
void PrintFindings(std::ostream& out, const RuleSet& set, const CheckReport& report);

// {"file", "findings": [{severity, rule, title, evidence, node, advice,
// result}], "refused": [{file, rule, reason}]}.
nlohmann::json FindingsJson(const std::string& file, const RuleSet& set, const CheckReport& report);

// The findings of one result as a page that needs nothing else to open.
std::string FindingsPage(const std::string& file, const RuleSet& set, const CheckReport& report);

}  // namespace kv::cli

#endif  // KVINTA_CLI_CHECK_REPORT_H_
