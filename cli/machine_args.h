// The options that choose the machine a subcommand works on, shared by the
// subcommands that need one.

#ifndef KVINTA_CLI_MACHINE_ARGS_H_
#define KVINTA_CLI_MACHINE_ARGS_H_

#include <memory>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/platform.h"

namespace kv::cli {

struct MachineArgs {
  std::string machine;  // machine profile folder; empty: the host itself
  std::string temp;     // host folder standing for the machine's temporary folder
};

// Declares --machine DIR and --temp DIR on sub, filling args.
void AddMachineOptions(CLI::App& sub, MachineArgs& args);

// Opens the machine args describe. On failure prints one line
// "kvinta-cli: " + the reason on err and returns false.
bool OpenMachineOrReport(const MachineArgs& args, std::ostream& err,
                         std::unique_ptr<Machine>* machine);

}  // namespace kv::cli

#endif  // KVINTA_CLI_MACHINE_ARGS_H_
