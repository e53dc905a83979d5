// The subcommands of kvinta-cli. Each lives in cli/<name>_command.cc, holds
// its own options, and is listed once in the command table of cli/main.cc.

#ifndef KVINTA_CLI_COMMAND_H_
#define KVINTA_CLI_COMMAND_H_

#include <functional>

#include <CLI/CLI.hpp>

namespace kv::cli {

// What runs a parsed subcommand; returns the process exit status.
using CommandRunner = std::function<int()>;

// Declares a subcommand's options and arguments on sub (which already carries
// its name and description) and returns the function that runs it once the
// command line has been parsed into those options.
using CommandDefiner = CommandRunner (*)(CLI::App& sub);

// One row of the command table.
struct CommandRow {
  const char* name;
  const char* description;
  const char* example;  // one typical command line, shown by --help
  CommandDefiner define;
};

// Exit statuses shared by every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;    // the command ran into an error it reported
inline constexpr int kExitUsage = 2;      // the command line did not parse
inline constexpr int kExitStopped = 130;  // the user stopped the command (Ctrl+C)

// The subcommands, each defined in its own file.
CommandRunner DefineMd5Command(CLI::App& sub);        // md5_command.cc
CommandRunner DefineInventoryCommand(CLI::App& sub);  // inventory_command.cc
CommandRunner DefinePackCommand(CLI::App& sub);       // pack_command.cc
CommandRunner DefineOpenCommand(CLI::App& sub);       // open_command.cc
CommandRunner DefineCollectCommand(CLI::App& sub);    // collect_command.cc
CommandRunner DefineClearCommand(CLI::App& sub);      // clear_command.cc
CommandRunner DefineShowCommand(CLI::App& sub);       // show_command.cc
CommandRunner DefineDiffCommand(CLI::App& sub);       // diff_command.cc
CommandRunner DefineNodesCommand(CLI::App& sub);      // nodes_command.cc
CommandRunner DefineArchiveCommand(CLI::App& sub);    // archive_command.cc
CommandRunner DefineRedactCommand(CLI::App& sub);     // redact_command.cc
CommandRunner DefineCheckCommand(CLI::App& sub);      // check_command.cc

}  // namespace kv::cli

#endif  // KVINTA_CLI_COMMAND_H_
