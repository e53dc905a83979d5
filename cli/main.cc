// kvinta-cli: the headless front end of Kvinta! for scripts, CI and support
// engineers.
//
// Adding a subcommand:
//   1. Write cli/<name>_command.cc defining
//        CommandRunner Define<Name>Command(CLI::App& sub)
//      which declares the subcommand's options and positionals on sub
//      (CLI11) and returns a function that runs the command and gives the
//      exit status (kExitOk, kExitFailure). Keep the parsed values in state
//      the returned function owns (e.g. a shared_ptr to an options struct).
//   2. Declare it in cli/command.h.
//   3. Add one row {name, description, Define<Name>Command} to kCommands
//      below.
// The build picks up every cli/*.cc. Subcommands print results on stdout and
// messages (log lines, errors) on stderr. Usage errors exit with CLI11's
// status; a run that reported an error exits with kExitFailure.

#include <iostream>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.h"

namespace kv::cli {
namespace {

const CommandSpec kCommands[] = {
    {"md5", "Print the MD5 digest of host files (upper case, like md5sum)", DefineMd5Command},
    {"inventory", "Write the file inventory (NAME)Files.csv of FOLDER into the machine's workspace",
     DefineInventoryCommand},
    {"collect", "Start up as the program does and run one collection into the workspace",
     DefineCollectCommand},
    {"pack", "Pack the machine's workspace into a .kv result file", DefinePackCommand},
    {"open", "Open a .kv result file into slot 1 (the workspace) or slot 2", DefineOpenCommand},
    {"clear", "End the program: write Kvinta.ini and delete both slots", DefineClearCommand},
    {"show", "Open a .kv result into a slot and print what a catalogue node shows",
     DefineShowCommand},
    {"diff", "Compare two .kv results: one node's remaining lines, or a report of every node",
     DefineDiffCommand},
};

int Main(int argc, char** argv) {
  CLI::App app{"Kvinta! command line: collect, list and inspect support results", "kvinta-cli"};
  app.require_subcommand(1);
  std::vector<std::pair<CLI::App*, CommandRunner>> runners;
  for (const CommandSpec& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    runners.emplace_back(sub, command.define(*sub));
  }
  CLI11_PARSE(app, argc, argv);
  for (auto& [sub, run] : runners) {
    if (sub->parsed()) return run();
  }
  return kExitFailure;
}

}  // namespace
}  // namespace kv::cli

int main(int argc, char** argv) { return kv::cli::Main(argc, argv); }
