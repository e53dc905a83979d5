// kvinta-cli show [--temp DIR] [--slot 1|2] [--no-oem] FILE.kv NODE: opens
// FILE.kv into the slot and prints, in UTF-8, what that slot's pane shows
// for the catalogue node captioned NODE: a document as its paragraphs, one
// per line; a table as its rows, header first, cells joined by a tab.

#include <iostream>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/viewer_session.h"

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
  auto session = Session::Open(args.machine, std::cerr);
  if (session == nullptr) return kExitFailure;
  if (OpenIntoSlot(*session, args.file, args.slot) != kExitOk) return kExitFailure;
  ViewerSession viewer(*session);
  viewer.model().SetOemToAnsi(!args.no_oem);
  if (!viewer.ShowNode(args.node)) {
    std::cerr << "kvinta-cli: no catalogue node is captioned \"" << args.node << "\"\n";
    return kExitFailure;
  }
  for (const std::string& line : viewer.PaneLines(args.slot)) std::cout << line << '\n';
  return kExitOk;
}

}  // namespace

CommandRunner DefineShowCommand(CLI::App& sub) {
  auto args = std::make_shared<ShowArgs>();
  sub.add_option("--temp", args->machine.temp,
                 "Host folder used as the temporary folder (holds the slots)");
  sub.add_option("--slot", args->slot, "Slot to open into and show: 1 or 2")
      ->check(CLI::IsMember({1, 2}));
  sub.add_flag("--no-oem", args->no_oem, "Show console outputs without the OEM conversion");
  sub.add_option("FILE", args->file, "The .kv file (a host path)")->required();
  sub.add_option("NODE", args->node, "The catalogue node's caption, exactly")->required();
  return [args] { return RunShow(*args); };
}

}  // namespace kv::cli
