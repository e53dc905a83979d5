#include "cli/machine_args.h"

namespace kv::cli {

void AddMachineOptions(CLI::App& sub, MachineArgs& args) {
  sub.add_option("--machine", args.machine,
                 "Machine profile folder (default: this computer itself)");
  sub.add_option("--temp", args.temp, "Host folder used as the machine's temporary folder");
}

bool OpenMachineOrReport(const MachineArgs& args, std::ostream& err,
                         std::unique_ptr<Machine>* machine) {
  MachineOptions options;
  options.profile_dir = args.machine;
  options.temp_dir = args.temp;
  const Status status = OpenMachine(options, machine);
  if (!status.ok()) {
    err << "kvinta-cli: cannot open the machine: " << status.message() << '\n';
    return false;
  }
  return true;
}

}  // namespace kv::cli
