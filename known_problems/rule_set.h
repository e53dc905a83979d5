// The rules a check runs: those built into the program (the repository's
// checks/ folder, embedded when the program is built), or those of a folder
// named on the command line, which take their place.

#ifndef KVINTA_KNOWN_PROBLEMS_RULE_SET_H_
#define KVINTA_KNOWN_PROBLEMS_RULE_SET_H_

#include <string>
#include <vector>

#include "known_problems/rule.h"
#include "platform/status.h"

namespace kv {

struct RuleSet {
  std::vector<Rule> rules;  // in file-name order, then in file order
  std::vector<RuleRefusal> refusals;
};

// One rule file's name and text.
struct RuleText {
  std::string file;
  std::string text;
};

// The rules of texts (sorted by file name). A rule whose id an earlier rule
// has is refused.
RuleSet ReadRules(std::vector<RuleText> texts);

// The rules built into the program.
RuleSet BuiltInRules();

// The rules of every *.rules file in the folder host_dir (not below it).
// NotFound when the folder is not there.
[[nodiscard]] Status LoadRuleFolder(const std::string& host_dir, RuleSet* set);

}  // namespace kv

#endif  // KVINTA_KNOWN_PROBLEMS_RULE_SET_H_
