#include "collect/system/proxy_step.h"

#include <string>

#include "collect/system/software_sections.h"
#include "engine/primitives.h"
#include "formats/registry_export.h"
#include "platform/error.h"
#include "platform/files.h"

namespace kv {
namespace {

constexpr char kSettingsKey[] = "\\SOFTWARE\\Zelvant\\ZidazoDevodOdazir\\Settings";
constexpr char kSettingsFile[] = "(REG)ZidazoDevodOdazir.txt";
constexpr const char* kLogs[] = {"ZidazoDevodOdazir.log", "RedezeZavivAru.log"};

// Copies one log of folder into the workspace and rewrites the copy with a
// title line and a rule in front of the text.
void CopyProxyLog(CollectContext& ctx, const std::string& folder, const std::string& log_name) {
  Platform& platform = ctx.platform;
  const std::string source = folder + log_name;
  if (!platform.files.FileExists(source)) {
    ctx.log.LogLine("[-][" + source + "] x " + log_name);
    return;
  }
  if (!ShellCopy(platform, source, ctx.Workspace())) ctx.log.LogLine("Copy Failed " + log_name);

  // The copy lies in the current directory, the workspace; it is named in
  // full so that a current directory that could not be set reads nothing
  // else.
  const std::string copy = ctx.WorkspaceFile(log_name);
  std::string content;
  if (!ReadWholeFile(ctx, copy, &content)) return;
  ctx.copy_buffer.Clear();
  AddEntry(ctx.copy_buffer, log_name + ": [" + folder + "]\r" + std::string(68, '_') + "\r");
  std::string text = platform.codepages.ToUtf8(content, platform.codepages.AnsiCodePage());
  // The buffer ends every line itself; a final line break of the log would
  // add an empty line.
  if (text.ends_with("\r\n")) text.resize(text.size() - 2);
  AddEntry(ctx.copy_buffer, text);
  const Status saved = ctx.copy_buffer.SaveToFile(platform.files, platform.codepages, copy);
  if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
  ctx.log.LogLine("[" + source + "] ---> " + log_name);
}

}  // namespace

void CollectConnectionProxy(CollectContext& ctx) {
  ExportRegistryBranch(ctx.platform, RegRoot::kLocalMachine, kSettingsKey,
                       ctx.WorkspaceFile(kSettingsFile));
  ctx.log.LogLine(std::string("\r[HKEY_LOCAL_MACHINE") + kSettingsKey + "] ---> \"" +
                  kSettingsFile + "\"");

  // Console commands started later in the run work in the workspace. The
  // logs below are read by their full path, so a failure here changes
  // nothing else and is not reported.
  static_cast<void>(ctx.platform.files.SetCurrentDirectory(ctx.Workspace()));

  const std::string folder =
      SpecialFolderPath(ctx.platform, csidl::kCommonAppData) + "\\Zelvant\\Brakwell\\";
  bool first = true;
  for (const char* log_name : kLogs) {
    CopyProxyLog(ctx, folder, log_name);
    if (first) ctx.log.LogTrace("ZidazoDevodOdazir");
    first = false;
    ctx.scratch_buffer.Clear();
  }
}

}  // namespace kv
