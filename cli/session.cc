#include "cli/session.h"

#include "cli/console_ui.h"

namespace kv::cli {

std::unique_ptr<Session> OpenSession(const MachineArgs& args, std::ostream& err) {
  std::unique_ptr<Machine> machine;
  if (!OpenMachineOrReport(args, err, &machine)) return nullptr;
  return std::make_unique<Session>(std::move(machine), std::make_unique<ConsoleUi>(err));
}

}  // namespace kv::cli
