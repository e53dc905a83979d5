/*
 * Runs each selected rule's SELECT, turns its rows into findings and orders them for the report.
 * The archive overload only wraps the store as a query function, so both entry points share one
 * loop. A finding holds the index of its rule, not a copy, so CountsText and HasFindingAtOrAbove
 * must be given the same RuleSet as the run.
 */
#include "known_problems/rule_runner.h"

#include <algorithm>
#include <iterator>

#include "viewer/catalogue.h"
#include "viewer/node_lookup.h"

namespace kv {
namespace {

constexpr std::string_view kEvidenceMark = "{evidence}";

// The search resumes past the inserted text, so evidence that itself contains "{evidence}" is not
// expanded again and the loop ends.
std::string WithEvidence(std::string advice, const std::string& evidence) {
  for (size_t at = advice.find(kEvidenceMark); at != std::string::npos;
       at = advice.find(kEvidenceMark, at + evidence.size()))
    advice.replace(at, kEvidenceMark.size(), evidence);
  return advice;
}

// The node a row names: a catalogue index (from an inventory row) or a
// path of captions; the rule's own node when the row names none.
std::string NodeOf(const Rule& rule, const SqlRow& row) {
  if (row.size() < 3 || !row[2] || row[2]->empty()) return rule.node;
  const std::string& named = *row[2];
  // At most six digits, so stoul cannot overflow. "42" gives the path of catalogue entry 42 if the
  // catalogue reaches that far; otherwise the digits themselves are kept as the node.
  if (named.size() <= 6 &&
      std::all_of(named.begin(), named.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const size_t index = std::stoul(named);
    if (index < CatalogueNodes().size()) return CatalogueNodePath(index);
  }
  return named;
}

// A NULL cell, text that does not begin with a number, or a number out of range gives 0; "12x"
// gives 12, since stoll stops at the first non-digit.
int64_t IdOf(const std::optional<std::string>& cell) {
  if (!cell) return 0;
  try {
    return std::stoll(*cell);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void RunRules(ArchiveStore& store, const RuleSet& set, const std::string& only,
              CheckReport* report) {
  RunRules([&store](const std::string& sql,
                    std::vector<SqlRow>* rows) { return store.Select(sql, rows); },
           set, only, report);
}

void RunRules(const RuleQuery& query, const RuleSet& set, const std::string& only,
              CheckReport* report) {
  report->refusals.insert(report->refusals.end(), set.refusals.begin(), set.refusals.end());
  for (size_t i = 0; i < set.rules.size(); ++i) {
    const Rule& rule = set.rules[i];
    if (!only.empty() && rule.id != only) continue;
    std::vector<SqlRow> rows;
    if (Status ran = query(rule.sql, &rows); !ran.ok()) {
      report->refusals.push_back({rule.file, rule.id, ran.message()});
      continue;
    }
    // The rows of one SELECT have the same columns, so checking the first is enough for the loop
    // below to read row[0] and row[1].
    if (!rows.empty() && rows[0].size() < 2) {
      report->refusals.push_back(
          {rule.file, rule.id, "запрос должен давать номер результата и свидетельство"});
      continue;
    }
    for (const SqlRow& row : rows) {
      Finding finding;
      finding.rule = i;
      finding.result_id = IdOf(row[0]);
      finding.evidence = row[1].value_or("");
      finding.node = NodeOf(rule, row);
      finding.advice = WithEvidence(rule.advice, finding.evidence);
      report->findings.push_back(std::move(finding));
    }
  }
  // Stable, so rows of one rule with the same result id keep the order the query gave them.
  std::stable_sort(report->findings.begin(), report->findings.end(),
                   [&set](const Finding& a, const Finding& b) {
                     const Severity sa = set.rules[a.rule].severity;
                     const Severity sb = set.rules[b.rule].severity;
                     if (sa != sb) return sa < sb;
                     if (a.rule != b.rule) return a.rule < b.rule;
                     return a.result_id < b.result_id;
                   });
}

std::string CountsText(const RuleSet& set, const std::vector<Finding>& findings) {
  // The words by severity, in severity order.
  constexpr const char* kCounted[] = {"ошибок", "предупреждений", "сведений"};
  size_t counts[std::size(kCounted)] = {};
  // The severity's numeric value indexes kCounted, so the enum and the words must keep the same
  // order and length.
  for (const Finding& f : findings) ++counts[static_cast<size_t>(set.rules[f.rule].severity)];
  std::string text;
  for (size_t i = 0; i < std::size(kCounted); ++i)
    text += std::string(i == 0 ? "" : ", ") + kCounted[i] + " " + std::to_string(counts[i]);
  return text;
}

// Lower values are more serious: threshold kWarning accepts kError and kWarning but not kInfo.
bool HasFindingAtOrAbove(const RuleSet& set, const CheckReport& report, Severity threshold) {
  return std::any_of(report.findings.begin(), report.findings.end(),
                     [&](const Finding& f) { return set.rules[f.rule].severity <= threshold; });
}

}  // namespace kv
