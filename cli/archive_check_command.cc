// kvinta-cli archive check [--rule ID] [--since DATE] [--rules DIR] [--json]:
// the known-problem rules over every archived result (the same rule files
// and the same queries as `check`): for each rule, the results and
// computers where it fires.

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/aligned_table.h"
#include "cli/archive_commands.h"
#include "cli/archive_location.h"
#include "cli/check_report.h"

namespace kv::cli {
namespace {

// An empty string means the option was not given; an empty rule selects the whole set.
struct ArchiveCheckArgs {
  std::string rule;
  std::string since;
  std::string rules;
  bool json = false;
};

// Joins two reads of the archive by result id: the list filtered by date, and the findings of the
// rules. Findings do not affect the exit code: kExitFailure means that the machine, the archive,
// the rules or the list could not be read, or that the rule id is unknown.
int RunArchiveCheck(const ArchiveArgs& common, const ArchiveCheckArgs& args) {
  std::unique_ptr<Machine> machine;
  std::unique_ptr<ArchiveStore> store;
  // The order matters: opening the archive uses the text service of the machine opened just before
  // it.
  if (!OpenMachineOrReport(common.machine, std::cerr, &machine) ||
      !OpenArchiveOrReport(common.db, machine->platform().text, std::cerr, &store))
    return kExitFailure;
  RuleSet set;
  if (!LoadRulesOrReport(args.rules, std::cerr, &set)) return kExitFailure;
  // A mistyped id has to be refused here, otherwise the loop below would skip every rule and the
  // run would look like a check that found nothing.
  bool known = args.rule.empty();
  for (const Rule& rule : set.rules) known = known || rule.id == args.rule;
  if (!known) {
    std::cerr << "kvinta-cli: нет правила " << args.rule << '\n';
    return kExitFailure;
  }
  // The results the check covers, with what the lists show of them.
  std::vector<ResultSummary> listed;
  ListFilter filter;
  filter.since = args.since;
  if (Status read = store->List(filter, &listed); !read.ok()) {
    std::cerr << "kvinta-cli: " << read.message() << '\n';
    return kExitFailure;
  }
  // Points into listed, which must not change from here on.
  std::map<int64_t, const ResultSummary*> results;
  for (const ResultSummary& r : listed) results[r.id] = &r;

  CheckReport report;
  // The rules are given no date, so findings may come back for results outside the --since list;
  // the contains test below drops them. That test also guarantees that the later results[...]
  // lookups find an entry and never insert a null pointer.
  RunRules(*store, set, args.rule, &report);
  PrintRefusals(std::cerr, report);
  // Keyed by the rule's position in set.rules, with pointers into report.findings, so neither
  // vector may be reordered or grown after this.
  std::map<size_t, std::vector<const Finding*>> by_rule;
  for (const Finding& f : report.findings) {
    if (results.contains(f.result_id)) by_rule[f.rule].push_back(&f);
  }

  // The rules most serious first, each severity's in file order.
  std::vector<size_t> order(set.rules.size());
  // Positions are sorted rather than the rules themselves, because findings refer to rules by
  // position. Severities 1, 0, 1 give the order 1, 0, 2.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&set](size_t a, size_t b) {
    return set.rules[a].severity < set.rules[b].severity;
  });
  nlohmann::json json = nlohmann::json::array();
  for (size_t i : order) {
    const Rule& rule = set.rules[i];
    if (!args.rule.empty() && rule.id != args.rule) continue;
    // For a rule without findings this creates an empty entry, so the rule is still reported, with
    // zero counts.
    const std::vector<const Finding*>& found = by_rule[i];
    // Sets, because a rule can fire more than once in a result and a computer can have several
    // results: findings in results 4, 4 and 7 of one computer count as 2 results and 1 computer.
    std::set<int64_t> ids;
    std::set<std::string> computers;
    for (const Finding* f : found) {
      ids.insert(f->result_id);
      computers.insert(results[f->result_id]->facts.computer);
    }
    if (args.json) {
      // One row per finding, so this array can be longer than the "results" count.
      nlohmann::json rows = nlohmann::json::array();
      for (const Finding* f : found) {
        const ResultFacts& facts = results[f->result_id]->facts;
        rows.push_back({{"id", f->result_id},
                        {"computer", facts.computer},
                        {"run_time", facts.run_time},
                        {"evidence", f->evidence},
                        {"node", f->node}});
      }
      json.push_back({{"rule", rule.id},
                      {"severity", std::string(SeverityName(rule.severity))},
                      {"title", rule.title},
                      {"results", ids.size()},
                      {"computers", computers.size()},
                      {"findings", rows}});
      continue;
    }
    std::cout << SeverityName(rule.severity) << ": " << rule.title << " (" << rule.id
              << "): результатов " << ids.size() << ", компьютеров " << computers.size() << '\n';
    if (found.empty()) continue;
    TableRows rows;
    for (const Finding* f : found) {
      const ResultFacts& facts = results[f->result_id]->facts;
      rows.push_back({std::to_string(f->result_id), facts.computer, facts.run_time, f->evidence});
    }
    PrintAligned(std::cout, {"№", "Компьютер", "Дата и время", "Свидетельство"}, rows);
    std::cout << '\n';
  }
  // Printed once after the loop, so that the output is a single JSON document, an empty array if
  // the set has no rules.
  if (args.json) std::cout << json.dump(2) << '\n';
  return kExitOk;
}

}  // namespace

// CLI11 keeps references to the fields of args and fills them during parsing, after this function
// has returned. The returned runner shares ownership of args, which keeps them alive until it
// reads them.
CommandRunner DefineArchiveCheck(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<ArchiveCheckArgs>();
  sub.add_option("--rule", args->rule, "Только это правило (его имя, например smb2-cache)");
  sub.add_option("--since", args->since, "Только результаты, собранные с этой даты (ГГГГ-ММ-ДД)");
  sub.add_option("--rules", args->rules,
                 "Папка с файлами правил *.rules вместо встроенных в программу");
  sub.add_flag("--json", args->json, "Напечатать в JSON");
  return [common, args]() { return RunArchiveCheck(*common, *args); };
}

}  // namespace kv::cli
