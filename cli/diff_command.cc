// kvinta-cli diff [--temp DIR] [--slot 1|2] [--md5 all|only|none] [--date]
//                 [--html FILE] A.kv B.kv [NODE]
// Compares result A (slot 1) with result B (slot 2) as "Построчное
// сравнение" does, node by node. Without NODE, or with a group node: a
// report of every node (below that group) whose results differ, with how
// many lines or rows remain on each side or that a side has no file, and of
// the files no node shows. With a node that shows a file: what remains of
// its panes (slot 1, a line "-----", slot 2; or one slot's pane with
// --slot). --html FILE writes the same as a page.
//
// Exit status, as diff(1) has it: 0 the results are the same, 1 they
// differ, 2 the comparison could not be made.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/comparison_page.h"
#include "cli/console_ui.h"
#include "cli/html_page.h"
#include "cli/machine_args.h"
#include "cli/node_argument.h"
#include "cli/result_commands.h"
#include "results/result_cache.h"
#include "results/result_comparison.h"
#include "results/result_contents.h"
#include "viewer/catalogue.h"

namespace kv::cli {
namespace {

constexpr int kExitSame = 0;
constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;

// The --md5 values, the comparison each stands for and the settings' words.
struct DigestChoice {
  const char* value;
  DigestMode mode;
  const char* words;
};
const DigestChoice kDigestChoices[] = {
    {"all", DigestMode::kAll, "Учитывать md5"},
    {"only", DigestMode::kDigestOnly, "Только по md5"},
    {"none", DigestMode::kNoDigest, "Не учитывать md5"},
};

const DigestChoice& ChoiceOf(const DiffArgs& args) {
  for (const DigestChoice& choice : kDigestChoices) {
    if (args.md5 == choice.value) return choice;
  }
  return kDigestChoices[1];
}

ComparisonOptions OptionsOf(const DiffArgs& args) {
  ComparisonOptions options;
  options.ignore_date = !args.date;
  options.mode = ChoiceOf(args).mode;
  return options;
}

ComparisonHeading HeadingOf(const DiffArgs& args) {
  return {args.file_a, args.file_b,
          std::string(ChoiceOf(args).words) + "; " +
              (args.date ? "Учитывать дату" : "Не учитывать дату")};
}

// One line of the report: the name and the count of each side asked for.
void PrintItem(const ComparedItem& item, int slot) {
  std::cout << item.name;
  if (slot != 2) std::cout << '\t' << RemainingText(item.present1, item.rest1.size());
  if (slot != 1) std::cout << '\t' << RemainingText(item.present2, item.rest2.size());
  std::cout << '\n';
}

void PrintReport(const DiffArgs& args, const ComparisonHeading& heading,
                 const ResultComparison& report) {
  std::cout << "Сравнение результатов\n(1) " << heading.file1 << "\n(2) " << heading.file2
            << "\nСравнение таблиц: " << heading.settings
            << "\nСравнено разделов: " << report.nodes_compared
            << ", файлов вне каталога: " << report.files_compared << "\n";
  size_t nodes = 0, files = 0;
  for (const ComparedItem& item : report.differing) (item.outside ? files : nodes) += 1;
  struct Part {
    bool outside;
    size_t count;
    const char* title;
  };
  const Part parts[] = {{false, nodes, "Раздел"}, {true, files, "Файл вне каталога"}};
  for (const Part& part : parts) {
    if (part.count == 0) continue;
    std::cout << '\n' << part.title;
    if (args.slot != 2) std::cout << "\t(1) осталось";
    if (args.slot != 1) std::cout << "\t(2) осталось";
    std::cout << '\n';
    for (const ComparedItem& item : report.differing) {
      if (item.outside == part.outside) PrintItem(item, args.slot);
    }
  }
  if (report.differing.empty()) {
    std::cout << "\nРазличий нет.\n";
  } else {
    std::cout << "\nРазличаются разделов: " << nodes << ", файлов вне каталога: " << files << ".\n";
  }
}

}  // namespace

int RunDiff(const DiffArgs& args) {
  std::unique_ptr<Machine> machine;
  if (!OpenMachineOrReport(args.machine, std::cerr, &machine)) return kExitTrouble;
  Platform& platform = machine->platform();
  std::optional<size_t> node;
  if (!args.node.empty()) {
    node = ResolveNodeArgument(args.node, std::cerr);
    if (!node) return kExitTrouble;
  }
  ResultCache cache(platform);
  std::string folder1, folder2, why;
  if (!cache.Open(args.file_a, &folder1, &why) || !cache.Open(args.file_b, &folder2, &why)) {
    std::cerr << "kvinta-cli: " << why << '\n';
    return kExitTrouble;
  }

  ConsolePrompts prompts;
  CharacterMeasure measure;
  ViewerModel model(platform, prompts, measure);
  model.SetSlot2Visible(true);
  model.SetViewLimit(SavedSettings(platform).ViewLimitBytes());
  model.slot(1).SetFolder(folder1);
  model.slot(2).SetFolder(folder2);
  const ResultContents one(platform, folder1);
  const ResultContents two(platform, folder2);
  const ComparisonOptions options = OptionsOf(args);
  ResultComparer comparer(model, platform, options, one, two);
  const ComparisonHeading heading = HeadingOf(args);

  if (node && CatalogueNodes()[*node].kind != NodeKind::kGroup) {
    // Without a page the lines before the comparison are not needed.
    const SideBySide side = comparer.CompareNode(*node, !args.html.empty());
    for (int slot : {1, 2}) {
      if (args.slot != 0 && args.slot != slot) continue;
      if (args.slot == 0 && slot == 2) std::cout << "-----\n";
      model.slot(slot).WriteShownLines(std::cout);
    }
    if (!args.html.empty() && !WritePage(platform.files, args.html, NodePage(heading, side)))
      return kExitTrouble;
    return side.item.differs() ? kExitDifferent : kExitSame;
  }

  const ResultComparison report = comparer.CompareAll(node);
  PrintReport(args, heading, report);
  if (!args.html.empty() && !WritePage(platform.files, args.html, ReportPage(heading, report)))
    return kExitTrouble;
  return report.differing.empty() ? kExitSame : kExitDifferent;
}

CommandRunner DefineDiffCommand(CLI::App& sub) {
  auto args = std::make_shared<DiffArgs>();
  sub.add_option("--temp", args->machine.temp,
                 "Папка, которая служит временной (в ней кэш открытых результатов)");
  sub.add_option("--slot", args->slot, "Печатать только сторону этого слота: 1 или 2")
      ->check(CLI::IsMember({1, 2}));
  sub.add_option("--md5", args->md5,
                 "Контрольные суммы в сравнении таблиц: all, only (по умолчанию) или none")
      ->check(CLI::IsMember({"all", "only", "none"}));
  sub.add_flag("--date", args->date, "Учитывать даты файлов (по умолчанию не учитываются)");
  sub.add_option("--html", args->html,
                 "Записать сравнение и в отдельную страницу HTML: отчёт или обе стороны узла с "
                 "отмеченными различающимися строками");
  sub.add_option("A", args->file_a, "Первый файл .kv (слот 1)")->required();
  sub.add_option("B", args->file_b, "Второй файл .kv (слот 2)")->required();
  sub.add_option("NODE", args->node,
                 "Узел каталога: его название или путь из названий через \"|\", как их печатают "
                 "diff и nodes; группа ограничивает отчёт узлами под ней");
  sub.footer("Код завершения: 0 результаты совпадают, 1 различаются, 2 сравнить не удалось.");
  return [args] { return RunDiff(*args); };
}

}  // namespace kv::cli
