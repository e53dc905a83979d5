// kvinta-cli inventory [--machine DIR] [--temp DIR] [--no-md5] FOLDER NAME:
// writes the file inventory "(NAME)Files.csv" of FOLDER into the machine's
// workspace exactly as a collection run does (starts its access-list dump
// and adds the standard-parts library's program files to the HotFix list),
// prints the event-log lines on stderr and the host path of the list on
// stdout. FOLDER is a Windows path of the machine with --machine, a host
// path otherwise.

#include <iostream>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/console_ui.h"
#include "cli/machine_args.h"
#include "collect/products/release_recognition.h"
#include "engine/collect_context.h"
#include "formats/file_inventory.h"
#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"
#include "platform/error.h"
#include "settings/settings.h"

namespace kv::cli {
namespace {

struct InventoryArgs {
  MachineArgs machine;
  bool no_md5 = false;
  std::string folder;
  std::string name;
};

void PrintLog(const EventLog& log) {
  for (const LogParagraph& line : log.paragraphs()) std::cerr << line.text << '\n';
}

int RunInventory(const InventoryArgs& args) {
  std::unique_ptr<Machine> machine;
  if (!OpenMachineOrReport(args.machine, std::cerr, &machine)) return kExitFailure;
  Platform& platform = machine->platform();
  Files& files = platform.files;

  const std::string folder =
      args.machine.machine.empty() ? files.HostToWindows(args.folder) : args.folder;
  if (folder.empty()) {
    std::cerr << "kvinta-cli: folder not found: " << args.folder << '\n';
    return kExitFailure;
  }

  Settings settings;
  settings.Set(Option::kMd5, !args.no_md5);
  EventLog log(files, platform.codepages);
  RunSummary summary;
  TextList copy_buffer;
  TextList scratch_buffer;
  RunState run;
  run.SetRunning(true);
  ConsoleUi ui(std::cerr);
  CollectContext ctx{platform,       settings, log, summary,         copy_buffer,
                     scratch_buffer, run,      ui,  RecogniseRelease};

  if (!files.DirectoryExists(folder)) {
    // The listing reports a missing folder with its own "[-]" line, as in a
    // run; no list is written.
    ListFolderToCsv(ctx, folder, args.name);
    PrintLog(log);
    return kExitFailure;
  }

  const Status made = files.CreateDirectory(ctx.Workspace());
  if (!made.ok() && made.code() != Status::Code::kAlreadyExists) {
    std::cerr << "kvinta-cli: cannot create the workspace " << ctx.Workspace() << ": "
              << made.message() << '\n';
    return kExitFailure;
  }

  try {
    ListFolderToCsv(ctx, folder, args.name);
  } catch (const Error& e) {
    PrintLog(log);
    std::cerr << "kvinta-cli: cannot write the list: " << e.what() << '\n';
    return kExitFailure;
  }
  PrintLog(log);
  std::cout << files.WindowsToHost(ctx.WorkspaceFile(InventoryFileName(args.name))) << '\n';
  return ui.errors() == 0 ? kExitOk : kExitFailure;
}

}  // namespace

CommandRunner DefineInventoryCommand(CLI::App& sub) {
  auto args = std::make_shared<InventoryArgs>();
  AddMachineOptions(sub, args->machine);
  sub.add_flag("--no-md5", args->no_md5, "Писать \"00\" вместо контрольных сумм MD5");
  sub.add_option("FOLDER", args->folder,
                 "Папка для списка (с --machine путь Windows машины, иначе путь этого компьютера)")
      ->required();
  sub.add_option("NAME", args->name, "Имя списка: файл (NAME)Files.csv")->required();
  return [args] { return RunInventory(*args); };
}

}  // namespace kv::cli
