// The tables of the registry export set and the console command set: the
// reg export commands whose raw outputs are captured as "(REG)" files, the
// registry branches the program exports itself, and the console commands
// whose outputs are kept as "(cmd)" files. Each set is one loop over its
// table; the rows are here as data.
//
// Also the two commands started outside the console command table: the
// DxDiag report (started by the hardware report) and the system information
// tool (msinfo32).

#ifndef KVINTA_COLLECT_SYSTEM_COMMAND_TABLES_H_
#define KVINTA_COLLECT_SYSTEM_COMMAND_TABLES_H_

#include <span>
#include <string>

#include "engine/collect_context.h"
#include "platform/registry.h"
#include "settings/settings.h"

namespace kv {

// One "reg export" of the export set: started hidden as
// reg export "key" "workspace\raw_name", captured afterwards as
// "(REG)" raw_name.
struct RegExportCommand {
  const char* key;       // the full key, root name included
  const char* raw_name;  // the file reg writes into the workspace
};
// In the order the commands are started.
std::span<const RegExportCommand> RegExportCommands();

// One capture of a raw reg export output, in the order they are captured.
struct RegExportCapture {
  const char* raw_name;
  bool needs_ms_office;  // captured only when "Настройки MS Office" is on
};
std::span<const RegExportCapture> RegExportCaptures();

// Which registry view one of the program's own exports reads.
enum class ExportView {
  k32,           // ExportRegistryBranch
  k64,           // ExportRegistryBranch64: nothing on 32-bit Windows
  k64WhenWow64,  // the 64-bit view on 64-bit Windows, else the 32-bit one
};

// One registry branch the program exports itself, followed by the log line
// caption "[" root "\" key "] ---> " quoted result_name.
struct BranchExport {
  RegRoot root;
  const char* key;
  ExportView view;
  const char* result_name;
  const char* caption;  // "" for none
};
std::span<const BranchExport> BranchExports();

// How a console command is echoed in the event log (command " > " output).
enum class Echo {
  kEcho,           // its own line, just before it starts
  kSilent,         // no line
  kEchoWithNext,   // the next row's line first, then its own, then it starts
  kEchoedEarlier,  // its line was written by the row before it
};

// One console command: "cmd /c " command " > " workspace\output_name.
struct ConsoleCommand {
  const char* command;  // "{user}" stands for the current user's logon name
  const char* output_name;
  Echo echo;
  bool gated;   // runs only when gate is on
  Option gate;  // meaningful only when gated
};
std::span<const ConsoleCommand> ConsoleCommands();

// The blue heading of the registry export set's own exports.
extern const char kBranchExportHeading[];
// The blue heading of the console command set.
extern const char kConsoleHeading[];
// The first line of the green SMB 2.0 advice; the value lines follow.
extern const char kSmbAdviceTitle[];
// The values the SMB 2.0 advice names, each to be dword:00000000.
std::span<const char* const> SmbAdviceValues();

// The command of a row with "{user}" replaced by user. Double quotes and
// line breaks are dropped from the name so it cannot leave its quotes.
std::string ExpandUser(const std::string& command, const std::string& user);

// "cmd /c " command " > " the workspace file output_name.
std::string ConsoleCommandLine(CollectContext& ctx, const std::string& command,
                               const std::string& output_name);

// Starts the DxDiag report hidden, without waiting and without a log line:
// "cmd /c dxdiag.exe /whql:off /t " workspace\DxDiag.txt. The tool writes
// DxDiag.txt itself.
void StartDxDiagCommand(CollectContext& ctx);

// Logs "MSinfo32 /nfo MSinfo32.nfo" and starts the system information tool
// through the shell, shown normally and not waited for, with the parameters
// "/nfo " workspace\MSinfo32.nfo. The tool writes the file itself.
void StartMsInfo32(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_COMMAND_TABLES_H_
