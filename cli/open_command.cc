// kvinta-cli open [--machine DIR] [--temp DIR] [--slot 1|2] FILE.kv: opens
// a result file (a host path) into slot 1 (the workspace) or slot 2, as
// "Загрузить информацию" does, waiting for the expander to end instead of
// pausing. Prints the slot's host folder.

#include <iostream>
#include <memory>
#include <string>

#include "app/workspace.h"
#include "archive/result_file.h"
#include "cli/command.h"
#include "cli/session.h"

namespace kv::cli {
namespace {

struct OpenArgs {
  MachineArgs machine;
  int slot = 1;
  std::string file;
};

int RunOpen(const OpenArgs& args) {
  auto session = Session::Open(args.machine, std::cerr);
  if (session == nullptr) return kExitFailure;
  const int status = OpenIntoSlot(*session, args.file, args.slot);
  session->PrintNewLogLines(std::cerr);
  if (status == kExitOk) {
    Files& files = session->platform().files;
    std::cout << files.WindowsToHost(SlotPath(files, args.slot == 2 ? kSecondSlot : kWorkspaceSlot))
              << '\n';
  }
  return status;
}

}  // namespace

int OpenIntoSlot(Session& session, const std::string& host_file, int slot) {
  Files& files = session.platform().files;
  const std::string source = files.HostToWindows(host_file);
  if (source.empty() || !files.FileExists(source)) {
    std::cerr << "kvinta-cli: file not found: " << host_file << '\n';
    return kExitFailure;
  }
  const std::string slot_name = slot == 2 ? kSecondSlot : kWorkspaceSlot;
  OpenResultFile(session.ctx(), slot_name, source, nullptr, CommandWait::kProcessExit);
  // The expander's listing stays in the slot; a slot holding nothing else
  // means the file could not be opened.
  const std::string slot_dir = SlotPath(files, slot_name);
  std::vector<DirEntry> entries;
  (void)files.ListDirectory(slot_dir, &entries);
  int opened = 0;
  for (const DirEntry& e : entries) {
    if (e.name != "." && e.name != ".." && e.name != "Kvinta_ex.txt") ++opened;
  }
  if (opened == 0) {
    std::string listing;
    (void)files.ReadFileBytes(slot_dir + "\\Kvinta_ex.txt", &listing);
    std::cerr << "kvinta-cli: nothing could be opened from " << host_file << '\n'
              << session.platform().codepages.ToUtf8(listing,
                                                     session.platform().codepages.OemCodePage());
    return kExitFailure;
  }
  return kExitOk;
}

CommandRunner DefineOpenCommand(CLI::App& sub) {
  auto args = std::make_shared<OpenArgs>();
  AddMachineOptions(sub, args->machine);
  sub.add_option("--slot", args->slot, "Slot to open into: 1 (the workspace) or 2")
      ->check(CLI::IsMember({1, 2}));
  sub.add_option("FILE", args->file, "The .kv file to open (a host path)")->required();
  return [args] { return RunOpen(*args); };
}

}  // namespace kv::cli
