// The console command set: every row of the console command table started
// hidden with its output redirected into the workspace, none waited for.

#include <span>
#include <string>

#include "collect/system/command_tables.h"
#include "collect/system/system_info.h"
#include "engine/primitives.h"
#include "platform/command_line.h"

namespace kv {
namespace {

std::string EchoLine(const ConsoleCommand& row, const std::string& user) {
  return ExpandUser(row.command, user) + " > " + row.output_name;
}

}  // namespace

void StartDxDiagCommand(CollectContext& ctx) {
  // Not waited for: the tool writes DxDiag.txt itself, in its own time.
  (void)ctx.platform.processes.StartHidden("cmd /c dxdiag.exe /whql:off /t " +
                                           RedirectionTarget(ctx.WorkspaceFile("DxDiag.txt")));
}

void StartMsInfo32(CollectContext& ctx) {
  ctx.log.LogLine("MSinfo32 /nfo MSinfo32.nfo");
  // A window of its own, so the shell starts it rather than a hidden cmd;
  // whether it started is seen only in the file it writes.
  (void)ctx.platform.files.ShellStart(
      "msinfo32", "/nfo " + RedirectionTarget(ctx.WorkspaceFile("MSinfo32.nfo")));
}

void RunConsoleCommandSet(CollectContext& ctx) {
  ctx.log.SetColor(LogColor::kBlue);
  ctx.log.LogLine(kConsoleHeading);
  if (ctx.settings.Get(Option::kMsInfo32)) StartMsInfo32(ctx);

  const std::string user = CurrentUserName(ctx.platform);
  const std::span<const ConsoleCommand> rows = ConsoleCommands();
  for (size_t i = 0; i < rows.size(); ++i) {
    const ConsoleCommand& row = rows[i];
    if (row.gated && !ctx.settings.Get(row.gate)) continue;
    switch (row.echo) {
      case Echo::kEchoWithNext:
        if (i + 1 < rows.size()) ctx.log.LogLine(EchoLine(rows[i + 1], user));
        ctx.log.LogLine(EchoLine(row, user));
        break;
      case Echo::kEcho:
        ctx.log.LogLine(EchoLine(row, user));
        break;
      case Echo::kSilent:
      case Echo::kEchoedEarlier:
        break;
    }
    // Nothing waits for the command and its outcome is not examined: a
    // missing or failing tool shows as an empty or missing output file.
    (void)ctx.platform.processes.StartHidden(
        ConsoleCommandLine(ctx, ExpandUser(row.command, user), row.output_name));
  }
}

}  // namespace kv
