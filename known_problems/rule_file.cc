/*
 * Turns the text of a rule file into rules and refusals in one pass over its lines. ParseRuleFile
 * gathers a section's keys as raw strings, and Finish checks and converts them when the next
 * header or the end of the text closes the section. The first problem found in a section is the
 * one reported, and reading goes on after it, so the sections that follow are unaffected.
 */
#include "known_problems/rule_file.h"

#include <map>
#include <optional>

#include "platform/ascii.h"

namespace kv {
namespace {

enum class Need { kRequired, kOptional };

// A null field marks the key whose text needs converting, here severity; the others are copied
// straight into the Rule member named.
struct RuleKey {
  const char* name;
  std::string Rule::*field;
  Need need;
};

// Finish walks this table in order, so with several required keys missing the refusal names the
// earliest entry: severity before title, title before advice.
constexpr RuleKey kRuleKeys[] = {
    {"severity", nullptr, Need::kRequired},     {"title", &Rule::title, Need::kRequired},
    {"advice", &Rule::advice, Need::kRequired}, {"node", &Rule::node, Need::kOptional},
    {"sql", &Rule::sql, Need::kRequired},
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && Blank(text[start])) ++start;
  while (end > start && Blank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

bool ValidId(const std::string& id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// A condition is one SELECT: it starts with SELECT or WITH and holds no
// semicolon outside quotes (one at its end is dropped).
std::string CheckSql(std::string* sql) {
  while (!sql->empty() && (Blank(sql->back()) || sql->back() == '\n' || sql->back() == ';'))
    sql->pop_back();
  const std::string head = AsciiLower(sql->substr(0, 6));
  if (!head.starts_with("select") && !head.starts_with("with"))
    return "условие sql должно начинаться с SELECT или WITH";
  // Holds the open quote character, so the other kind inside it is plain text. A doubled quote
  // closes and reopens: in 'a'';b' the semicolon still counts as quoted.
  char quote = 0;
  for (char c : *sql) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      return "условие sql должно быть одним запросом (точка с запятой внутри)";
    }
  }
  return "";
}

// One rule as it is being read.
struct Section {
  Rule rule;
  std::map<std::string, std::string> values;
  std::string problem;  // the first thing wrong with it
};

void Finish(Section& section, std::vector<Rule>* rules, std::vector<RuleRefusal>* refusals) {
  Rule& rule = section.rule;
  std::string& problem = section.problem;
  if (problem.empty() && !ValidId(rule.id))
    problem = "имя правила может состоять из строчных латинских букв, цифр, «-», «_» и «.»";
  for (const RuleKey& key : kRuleKeys) {
    if (!problem.empty()) break;
    const auto found = section.values.find(key.name);
    // An empty value counts as missing, so "title =" with nothing below it is refused.
    if (found == section.values.end() || found->second.empty()) {
      if (key.need == Need::kRequired) problem = std::string("нет ключа ") + key.name;
      continue;
    }
    if (key.field != nullptr) {
      rule.*key.field = found->second;
      continue;
    }
    const auto severity = SeverityFromName(found->second);
    if (!severity) {
      problem = "неизвестная важность «" + found->second +
                "» (нужно: ошибка, предупреждение или сведения)";
    } else {
      rule.severity = *severity;
    }
  }
  if (problem.empty()) problem = CheckSql(&rule.sql);
  if (problem.empty()) {
    rules->push_back(std::move(rule));
  } else {
    refusals->push_back({rule.file, rule.id, problem});
  }
}

}  // namespace

void ParseRuleFile(const std::string& file, const std::string& text, std::vector<Rule>* rules,
                   std::vector<RuleRefusal>* refusals) {
  std::optional<Section> section;
  // Points into section->values. Map nodes do not move when keys are added, but replacing the
  // section destroys them, so the pointer is cleared before a header is handled.
  std::string* value = nullptr;  // the value a continuation line extends
  size_t start = 0;
  int number = 0;
  // Skips a UTF-8 byte order mark, which would otherwise hide a '#' or '[' at the start of the
  // first line.
  if (text.starts_with("\xEF\xBB\xBF")) start = 3;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    // Empty and comment lines leave value alone, so they may stand inside a multi-line value. A
    // '#' or ';' starts a comment only in the first column; an indented one continues the value.
    if (trimmed.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::string where = "строка " + std::to_string(number) + ": ";
    if (Blank(line[0])) {
      if (value == nullptr) {
        if (section && section->problem.empty()) section->problem = where + "продолжение без ключа";
        if (!section) refusals->push_back({file, "", where + "текст вне правила"});
        continue;
      }
      *value += (value->empty() ? "" : "\n") + trimmed;
      continue;
    }
    value = nullptr;
    if (line[0] == '[') {
      if (section) Finish(*section, rules, refusals);
      section.emplace();
      section->rule.file = file;
      if (trimmed.back() != ']') {
        section->rule.id = trimmed.substr(1);
        section->problem = where + "заголовок правила не закрыт «]»";
      } else {
        section->rule.id = Trim(trimmed.substr(1, trimmed.size() - 2));
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (!section) {
      refusals->push_back({file, "", where + "текст вне правила"});
      continue;
    }
    if (equals == std::string::npos) {
      if (section->problem.empty()) section->problem = where + "нет «=» после ключа";
      continue;
    }
    const std::string key = AsciiLower(Trim(line.substr(0, equals)));
    bool known = false;
    for (const RuleKey& k : kRuleKeys) known = known || key == k.name;
    if (!known) {
      if (section->problem.empty()) section->problem = where + "неизвестный ключ «" + key + "»";
      continue;
    }
    // value stays null here, so lines continuing a repeated key are not joined to the first one's
    // text.
    if (section->values.contains(key)) {
      if (section->problem.empty()) section->problem = where + "ключ «" + key + "» повторён";
      continue;
    }
    value = &section->values[key];
    *value = Trim(line.substr(equals + 1));
  }
  if (section) Finish(*section, rules, refusals);
}

}  // namespace kv
