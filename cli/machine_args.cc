/*
 * Binds the two machine folder options to a caller's struct and, once parsing has filled it, opens
 * the machine they describe.
 */
#include "cli/machine_args.h"

namespace kv::cli {

void AddMachineOptions(CLI::App& sub, MachineArgs& args) {
  // CLI11 writes through these references during parsing, so args must outlive this call.
  sub.add_option("--machine", args.machine,
                 "Папка профиля машины (по умолчанию этот компьютер; только в сборке для Linux)");
  sub.add_option("--temp", args.temp, "Папка, которая служит временной папкой машины");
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
