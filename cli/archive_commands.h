// The subcommands of kvinta-cli archive, each declared on its own CLI11
// subcommand and sharing the options every one takes.

#ifndef KVINTA_CLI_ARCHIVE_COMMANDS_H_
#define KVINTA_CLI_ARCHIVE_COMMANDS_H_

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/machine_args.h"

namespace kv::cli {

// What every archive subcommand takes.
struct ArchiveArgs {
  std::string db;       // --db; empty: KV_ARCHIVE or the default
  MachineArgs machine;  // --temp: where results are opened
};

using ArchiveDefiner = CommandRunner (*)(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);

CommandRunner DefineArchiveAdd(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);
CommandRunner DefineArchiveShow(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);
CommandRunner DefineArchiveDiff(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);
CommandRunner DefineArchiveExport(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);
CommandRunner DefineArchiveHistory(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);
CommandRunner DefineArchiveList(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);
CommandRunner DefineArchiveFind(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);
CommandRunner DefineArchiveVersions(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);
CommandRunner DefineArchiveFile(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);
CommandRunner DefineArchiveCheck(CLI::App& sub, std::shared_ptr<ArchiveArgs> common);

}  // namespace kv::cli

#endif  // KVINTA_CLI_ARCHIVE_COMMANDS_H_
