// kvinta-cli show [--temp DIR] [--no-oem] FILE.kv NODE: prints, in UTF-8,
// what the viewer shows for the catalogue node NODE of the result FILE.kv:
// a document as its paragraphs, one per line; a table as its rows, header
// first, cells joined by a tab. A file bigger than the view limit shows its
// first part and a line saying how much was left out, unless --all. The result is read through the
// cache of opened results, never through the slots, so a collected workspace stays as it is, and an
// unchanged file is not extracted again.

#include <iostream>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/console_ui.h"
#include "cli/machine_args.h"
#include "cli/node_argument.h"
#include "cli/result_commands.h"
#include "results/result_cache.h"
#include "viewer/viewer_model.h"

namespace kv::cli {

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
  model.SetViewLimit(args.all ? 0 : SavedSettings(platform).ViewLimitBytes());
  model.catalogue().Select(*node);
  model.slot(args.slot).WriteShownLines(std::cout);
  return kExitOk;
}

CommandRunner DefineShowCommand(CLI::App& sub) {
  auto args = std::make_shared<ShowArgs>();
  sub.add_option("--temp", args->machine.temp,
                 "Папка, которая служит временной (в ней кэш открытых результатов)");
  sub.add_option("--slot", args->slot,
                 "Показать файл, как его показал бы слот 1 (по умолчанию) или слот 2")
      ->check(CLI::IsMember({1, 2}));
  sub.add_flag("--no-oem", args->no_oem,
               "Показывать вывод консольных команд без перекодировки OEM");
  sub.add_flag("--all", args->all,
               "Показать файл больше предела просмотра ([Viewer] ViewLimitMB в Kvinta.ini, "
               "64 МиБ) целиком, а не его начало");
  sub.add_option("FILE", args->file, "Файл .kv")->required();
  sub.add_option("NODE", args->node,
                 "Узел каталога: его название или путь из названий через \"|\", как их печатают "
                 "nodes и diff (пробелы по краям, регистр и похожие латинские и русские буквы "
                 "не важны)")
      ->required();
  return [args] { return RunShow(*args); };
}

}  // namespace kv::cli
