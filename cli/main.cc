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
// messages (log lines, errors) on stderr. A command line that does not parse
// exits with kExitUsage after one line naming the problem and the --help to
// read; a run that reported an error exits with kExitFailure.

#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "platform/console.h"

namespace kv::cli {
namespace {

const CommandRow kCommands[] = {
    {"md5", "Print the MD5 digest of host files (upper case, like md5sum)",
     "kvinta-cli md5 /opt/velmar/bin/velmar.dll", DefineMd5Command},
    {"inventory", "Write the file inventory (NAME)Files.csv of FOLDER into the machine's workspace",
     "kvinta-cli inventory /opt/velmar VELMAR", DefineInventoryCommand},
    {"collect", "Start up as the program does and run one collection into the workspace",
     "kvinta-cli collect --machine examples/machines/demo-workstation --variant main "
     "--out ws.kv",
     DefineCollectCommand},
    {"pack", "Pack the machine's workspace into a .kv result file",
     "kvinta-cli pack results/    (writes results/<computer>_<date>_<time>.kv)", DefinePackCommand},
    {"redact", "Write a copy of a .kv result with personal data replaced by tokens",
     "kvinta-cli redact customer.kv customer-redacted.kv", DefineRedactCommand},
    {"open", "Open a .kv result file into slot 1 (the workspace) or slot 2",
     "kvinta-cli open --slot 2 customer.kv", DefineOpenCommand},
    {"clear", "End the program: write Kvinta.ini and delete both slots", "kvinta-cli clear",
     DefineClearCommand},
    {"nodes", "List the catalogue tree; with FILE.kv, mark the nodes that have content",
     "kvinta-cli nodes customer.kv", DefineNodesCommand},
    {"show", "Print what a catalogue node shows for a .kv result",
     "kvinta-cli show customer.kv \"Установленные программы\"", DefineShowCommand},
    {"diff", "Compare two .kv results: a report of every differing node, or one node's lines",
     "kvinta-cli diff before.kv after.kv --html report.html", DefineDiffCommand},
};

// The subcommand the command line names, or nullptr.
const CLI::App* ParsedSubcommand(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands()) return sub;
  return nullptr;
}

int Main(int argc, const char* const* argv) {
  CLI::App app{"Kvinta! command line: collect, list and inspect support results", "kvinta-cli"};
  app.require_subcommand(1);
  std::vector<std::pair<CLI::App*, CommandRunner>> runners;
  for (const CommandRow& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    runners.emplace_back(sub, command.define(*sub));
    // A command's own footer (exit statuses) comes before the example.
    const std::string own = sub->get_footer();
    sub->footer(own + (own.empty() ? "" : "\n") + "Example:\n  " + command.example + "\n");
  }
  // Set after the subcommands, which would otherwise inherit it.
  app.footer(
      "Reading results:\n"
      "  kvinta-cli nodes customer.kv\n"
      "  kvinta-cli show customer.kv \"Установленные программы\"\n"
      "  kvinta-cli diff before.kv after.kv --html report.html\n"
      "Run kvinta-cli COMMAND --help for a command's options.\n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    const CLI::App* sub = ParsedSubcommand(app);
    const std::string name = sub == nullptr ? "kvinta-cli" : "kvinta-cli " + sub->get_name();
    std::string what = e.what();
    // A mistyped command name reaches the parser as a stray argument.
    if (sub == nullptr && argc > 1 && argv[1][0] != '-') {
      what = std::string("unknown command \"") + argv[1] + "\"; the commands:";
      for (const CommandRow& command : kCommands) what += std::string(" ") + command.name;
    }
    while (!what.empty() && what.back() == '\n') what.pop_back();
    for (char& c : what) c = c == '\n' ? ' ' : c;
    std::cerr << name << ": " << what << " (see " << name << " --help)\n";
    return kExitUsage;
  }
  for (auto& [sub, run] : runners) {
    if (sub->parsed()) return run();
  }
  return kExitFailure;
}

}  // namespace
}  // namespace kv::cli

int main(int argc, char** argv) {
  kv::SetUpConsoleOutput();
  // The arguments in UTF-8 (on Windows read as UTF-16 from the system).
  const std::vector<std::string> args = kv::CommandLineArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  pointers.push_back(nullptr);
  return kv::cli::Main(static_cast<int>(args.size()), pointers.data());
}
