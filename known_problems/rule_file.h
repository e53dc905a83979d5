// The rule files: plain text in UTF-8, one section per rule.
//
//   # a comment
//   [smb2-cache]
//   severity = предупреждение
//   title = Кэш SMB 2.0 включён
//   node = Параметры программного обеспечения | Данные в реестре | ...
//   advice = Задайте нулевые значения: {evidence}
//   sql =
//       SELECT result_id, line FROM node_lines
//       WHERE node LIKE '%SMB 2.0%' AND line LIKE '"%CacheLifetime"=dword:%'
//
// A line that starts with a blank continues the value above it (joined
// with a line break). Keys: severity, title, advice, sql (required) and
// node. The SELECT gives, in this order, the result's id, the evidence and,
// when the rule names no node or the row knows better, the node: its path
// of captions, or a catalogue index (inventory_files.node_index).

#ifndef KVINTA_KNOWN_PROBLEMS_RULE_FILE_H_
#define KVINTA_KNOWN_PROBLEMS_RULE_FILE_H_

#include <string>
#include <vector>

#include "known_problems/rule.h"

namespace kv {

// Reads the rules of one file: each well-formed rule into *rules, each other
// one (and anything outside a rule) into *refusals with the reason.
void ParseRuleFile(const std::string& file, const std::string& text, std::vector<Rule>* rules,
                   std::vector<RuleRefusal>* refusals);

}  // namespace kv

#endif  // KVINTA_KNOWN_PROBLEMS_RULE_FILE_H_
