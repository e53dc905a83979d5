// kvinta-cli archive add|list|history|find|versions|file|show|diff|export:
// the archive of results. Every subcommand takes --db FILE|postgresql://...
// (else KV_ARCHIVE, else the user's data folder) and the query commands
// --json. The queries live in archive_queries.cc, add and the commands on
// one archived result in archive_results.cc.

#include <memory>
#include <string>

#include "cli/archive_commands.h"
#include "cli/command.h"

namespace kv::cli {
namespace {

// One archive subcommand: its name, what it does, and how it is declared.
struct ArchiveRow {
  const char* name;
  const char* description;
  ArchiveDefiner define;
};

const ArchiveRow kArchiveCommands[] = {
    {"add", "Add .kv results (files, or folders searched for .kv files) to the archive",
     DefineArchiveAdd},
    {"list", "List archived results, filtered by computer, product and date", DefineArchiveList},
    {"history", "A computer's results in time order, each with the nodes changed since the last",
     DefineArchiveHistory},
    {"find", "Find a text in the archived nodes' texts: results, nodes and lines",
     DefineArchiveFind},
    {"versions", "The versions of a product in use, with computers and the latest result",
     DefineArchiveVersions},
    {"file", "Results whose inventories hold a file, by name or MD5", DefineArchiveFile},
    {"show", "Print a catalogue node of an archived result (as show does)", DefineArchiveShow},
    {"diff", "Compare two archived results (as diff does)", DefineArchiveDiff},
    {"export", "Write an archived result back to a .kv file", DefineArchiveExport},
};

}  // namespace

CommandRunner DefineArchiveCommand(CLI::App& sub) {
  sub.require_subcommand(1);
  auto runners = std::make_shared<std::vector<std::pair<CLI::App*, CommandRunner>>>();
  auto common = std::make_shared<ArchiveArgs>();
  for (const ArchiveRow& row : kArchiveCommands) {
    CLI::App* command = sub.add_subcommand(row.name, row.description);
    command->add_option("--db", common->db,
                        "The archive: an SQLite file or a postgresql:// URL (default: KV_ARCHIVE, "
                        "else the user's data folder)");
    command->add_option("--temp", common->machine.temp,
                        "Host folder used as the temporary folder (holds the cache of opened "
                        "results)");
    runners->emplace_back(command, row.define(*command, common));
  }
  sub.footer(
      "The archive: --db FILE names an SQLite file, --db postgresql://user@host/db a team's "
      "server; KV_ARCHIVE sets the same for a shell; by default "
      "$XDG_DATA_HOME/kvinta/archive.sqlite (%LOCALAPPDATA%\\Kvinta\\archive.sqlite on Windows).\n"
      "Examples:\n"
      "  kvinta-cli archive add results/\n"
      "  kvinta-cli archive list --computer WS-KOLESOV --since 2024-01-01\n"
      "  kvinta-cli archive history WS-KOLESOV\n"
      "  kvinta-cli archive find \"Access denied\" --node \"Журналы\"\n"
      "  kvinta-cli archive versions ВЕЛМАР-3D --json\n"
      "  kvinta-cli archive file VELMAR.Exe\n"
      "  kvinta-cli archive show 12 \"Установленные программы\"\n"
      "  kvinta-cli archive diff 11 12\n"
      "  kvinta-cli archive export 12 customer.kv\n"
      "  kvinta-cli archive list --db postgresql://support@db.example/kvinta");
  return [runners]() {
    for (auto& [command, run] : *runners) {
      if (command->parsed()) return run();
    }
    return kExitUsage;
  };
}

}  // namespace kv::cli
