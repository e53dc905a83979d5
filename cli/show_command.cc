// kvinta-cli show [--temp DIR] [--no-oem] FILE.kv NODE: prints, in UTF-8,
// what the viewer shows for the catalogue node NODE of the result FILE.kv:
// a document as its paragraphs, one per line; a table as its rows, header
// first, cells joined by a tab. The result is read through the cache of
// opened results, never through the slots, so a collected workspace stays
// as it is, and an unchanged file is not extracted again.

#include <iostream>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/console_ui.h"
#include "cli/machine_args.h"
#include "cli/node_argument.h"
#include "cli/result_cache.h"
#include "viewer/viewer_model.h"

namespace kv::cli {
namespace {

struct ShowArgs {
  MachineArgs machine;
  int slot = 1;
  bool no_oem = false;
  std::string file;
  std::string node;
};

int RunShow(const ShowArgs& args) {
  const std::optional<size_t> node = ResolveNodeArgument(args.node, std::cerr);
  if (!node) return kExitUsage;
  std::unique_ptr<Machine> machine;
  if (!OpenMachineOrReport(args.machine, std::cerr, &machine)) return kExitFailure;
  Platform& platform = machine->platform();
  ResultCache cache(platform);
  std::string folder, why;
  if (!cache.Open(args.file, &folder, &why)) {
    std::cerr << "kvinta-cli: " << why << '\n';
    return kExitFailure;
  }
  ConsolePrompts prompts;
  CharacterMeasure measure;
  ViewerModel model(platform, prompts, measure);
  model.slot(args.slot).SetFolder(folder);
  // The other slot reads no files: it is given a folder inside the result's
  // that no extraction creates (extracted names are flat).
  model.slot(3 - args.slot).SetFolder(folder + "\\no-slot\\");
  model.SetOemToAnsi(!args.no_oem);
  model.catalogue().Select(*node);
  for (const std::string& line : model.slot(args.slot).ShownLines()) std::cout << line << '\n';
  return kExitOk;
}

}  // namespace

CommandRunner DefineShowCommand(CLI::App& sub) {
  auto args = std::make_shared<ShowArgs>();
  sub.add_option("--temp", args->machine.temp,
                 "Папка, которая служит временной (в ней кэш открытых результатов)");
  sub.add_option("--slot", args->slot,
                 "Показать файл, как его показал бы слот 1 (по умолчанию) или слот 2")
      ->check(CLI::IsMember({1, 2}));
  sub.add_flag("--no-oem", args->no_oem,
               "Показывать вывод консольных команд без перекодировки OEM");
  sub.add_option("FILE", args->file, "Файл .kv")->required();
  sub.add_option("NODE", args->node,
                 "Узел каталога: его название или путь из названий через \"|\", как их печатают "
                 "nodes и diff (пробелы по краям, регистр и похожие латинские и русские буквы "
                 "не важны)")
      ->required();
  return [args] { return RunShow(*args); };
}

}  // namespace kv::cli
