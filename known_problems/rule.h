// A known-problem rule as its file declares it: an SQL condition over the
// archive whose rows are the findings, with the words an engineer reads.

#ifndef KVINTA_KNOWN_PROBLEMS_RULE_H_
#define KVINTA_KNOWN_PROBLEMS_RULE_H_

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// In the order findings are listed: the most serious first.
enum class Severity { kError = 0, kWarning = 1, kInfo = 2 };

// "ошибка", "предупреждение", "сведения".
std::string_view SeverityName(Severity severity);
// The severity a rule file names; nullopt for any other word.
std::optional<Severity> SeverityFromName(std::string_view name);

struct Rule {
  std::string file;  // the rule file's name, for messages
  std::string id;
  Severity severity = Severity::kWarning;
  std::string title;
  std::string advice;  // "{evidence}" stands for the finding's evidence
  std::string node;    // where the evidence is, unless the row names it
  std::string sql;     // SELECT result_id, evidence [, node] ...
};

// A rule that was not taken, or whose query failed, and why.
struct RuleRefusal {
  std::string file;
  std::string id;  // empty when the file as a whole could not be read
  std::string reason;
};

}  // namespace kv

#endif  // KVINTA_KNOWN_PROBLEMS_RULE_H_
