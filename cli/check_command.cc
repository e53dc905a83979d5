// kvinta-cli check [--temp DIR] [--json] [--html FILE]
//                  [--fail-on error|warning|info] [--rules DIR] FILE.kv
// Checks one result against the known-problem rules (built in, or those of
// --rules DIR): the result is read as `archive add` reads it into an
// archive held in memory and every rule's query runs there. Prints the
// findings most serious first, each with its evidence, node and advice.
//
// Exit status: 0 nothing at or above --fail-on (default error), 1 something
// is, 2 the check could not run.

#include <iostream>
#include <memory>
#include <string>

#include "cli/check_report.h"
#include "cli/command.h"
#include "cli/html_page.h"
#include "cli/machine_args.h"
#include "known_problems/result_check.h"

namespace kv::cli {
namespace {

constexpr int kExitClean = 0;
constexpr int kExitFound = 1;
constexpr int kExitTrouble = 2;

// The --fail-on values and the severity each stands for.
struct Threshold {
  const char* value;
  Severity severity;
};
const Threshold kThresholds[] = {
    {"error", Severity::kError},
    {"warning", Severity::kWarning},
    {"info", Severity::kInfo},
};

struct CheckArgs {
  MachineArgs machine;
  bool json = false;
  std::string html;
  std::string fail_on = "error";
  std::string rules;
  std::string file;
};

int RunCheck(const CheckArgs& args) {
  Severity threshold = Severity::kError;
  for (const Threshold& t : kThresholds) {
    if (args.fail_on == t.value) threshold = t.severity;
  }
  std::unique_ptr<Machine> machine;
  if (!OpenMachineOrReport(args.machine, std::cerr, &machine)) return kExitTrouble;
  RuleSet set;
  if (!LoadRulesOrReport(args.rules, std::cerr, &set)) return kExitTrouble;
  CheckReport report;
  if (Status checked = CheckResultFile(machine->platform(), args.file, set, &report);
      !checked.ok()) {
    std::cerr << "kvinta-cli: " << checked.message() << '\n';
    return kExitTrouble;
  }
  PrintRefusals(std::cerr, report);
  if (args.json) {
    std::cout << FindingsJson(args.file, set, report).dump(2) << '\n';
  } else {
    PrintFindings(std::cout, set, report);
  }
  if (!args.html.empty() &&
      !WritePage(machine->platform().files, args.html, FindingsPage(args.file, set, report)))
    return kExitTrouble;
  return HasFindingAtOrAbove(set, report, threshold) ? kExitFound : kExitClean;
}

}  // namespace

CommandRunner DefineCheckCommand(CLI::App& sub) {
  auto args = std::make_shared<CheckArgs>();
  sub.add_option("--temp", args->machine.temp,
                 "Папка, которая служит временной (в ней кэш открытых результатов)");
  sub.add_flag("--json", args->json, "Напечатать находки в JSON");
  sub.add_option("--html", args->html, "Записать отчёт страницей HTML в файл");
  sub.add_option("--fail-on", args->fail_on,
                 "Код выхода 1, если есть находка этой важности или серьёзнее: error (ошибка, "
                 "по умолчанию), warning (предупреждение) или info (сведения)")
      ->check(CLI::IsMember({"error", "warning", "info"}));
  sub.add_option("--rules", args->rules,
                 "Папка с файлами правил *.rules вместо встроенных в программу");
  sub.add_option("FILE", args->file, "Файл результата .kv")->required();
  sub.footer(
      "Код выхода: 0 — нет находок важности --fail-on и выше, 1 — есть, 2 — проверка не "
      "выполнена.");
  return [args]() { return RunCheck(*args); };
}

}  // namespace kv::cli
