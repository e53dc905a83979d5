#include "cli/session.h"

#include "cli/console_ui.h"
#include "platform/slots_claim.h"

namespace kv::cli {

std::unique_ptr<Session> OpenSession(const MachineArgs& args, std::ostream& err) {
  std::unique_ptr<Machine> machine;
  // The slots belong to the copy that claimed them first: a subcommand that
  // would empty, fill or pack them leaves them to it. kvinta-cli runs one
  // subcommand a process, so its claim lasts until the process ends.
  static const std::unique_ptr<SlotsClaim> claim = ClaimSlots();
  if (claim->OtherCopyOwnsSlots()) {
    err << "kvinta-cli: another copy of Kvinta! is running and holds the workspace and "
           "slot 2; close it first\n";
    return nullptr;
  }
  if (!OpenMachineOrReport(args, err, &machine)) return nullptr;
  return std::make_unique<Session>(std::move(machine), std::make_unique<ConsoleUi>(err));
}

}  // namespace kv::cli
