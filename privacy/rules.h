// What the finder looks for besides the address and e-mail patterns, as
// data: the names of settings and environment variables whose values are
// secrets, the labels whose values name a user, a computer or a domain, the
// accounts every Windows has (never hidden), and values the customer wants
// hidden always. The built-in table can be extended by a rules file the
// customer keeps (see ParseRules).

#ifndef KVINTA_PRIVACY_RULES_H_
#define KVINTA_PRIVACY_RULES_H_

#include <string>
#include <string_view>
#include <vector>

#include "privacy/kinds.h"

namespace kv::privacy {

// A label whose value names something of kind: "USERNAME" in "USERNAME=x",
// "Имя компьютера" in "Имя компьютера . . . : x", "RegisteredOwner" in
// "\"RegisteredOwner\"=\"x\"".
struct LabelRule {
  std::string label;
  Kind kind;
};

struct Rules {
  // Wildcard patterns ('*', '?') over a setting's or variable's name,
  // compared without regard to Latin case: a matching name's value is a
  // secret.
  std::vector<std::string> secret_names;
  std::vector<LabelRule> labels;
  // User names that are no one's (Public, Default, built-in accounts).
  std::vector<std::string> common_user_names;
  // Values always hidden, with their kinds.
  std::vector<std::pair<Kind, std::string>> values;
};

// The built-in rules.
Rules DefaultRules();

// Adds the lines of a rules file (UTF-8, with or without its mark) to
// *rules. Each line is "KEYWORD VALUE"; blank lines and lines starting with
// ';' or '#' are skipped:
//   secret-name PATTERN      a name whose values are secrets
//   label KIND LABEL         a label whose value is of KIND
//   common-user NAME         a user name never hidden
//   KIND VALUE               a value of KIND always hidden (KIND: user,
//                            computer, domain, ipv4, ipv6, mac, email)
// False, with *error naming the line, for a line that fits none of these.
bool ParseRules(std::string_view text, Rules* rules, std::string* error);

// True when name matches one of patterns (ASCII case-insensitive).
bool MatchesAnyName(const std::vector<std::string>& patterns, std::string_view name);

}  // namespace kv::privacy

#endif  // KVINTA_PRIVACY_RULES_H_
