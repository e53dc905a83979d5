// The registry export set: the branches captured through "reg export" (raw
// UTF-16 files turned into "(REG)" text files), then the branches the
// program exports itself, then the SMB 2.0 advice.

#include <span>
#include <string>

#include "collect/system/command_tables.h"
#include "collect/system/system_info.h"
#include "engine/primitives.h"
#include "formats/registry_export.h"
#include "formats/registry_read.h"

namespace kv {
namespace {

// How long the reg tool is given for its exports before they are captured.

void StartRegExports(CollectContext& ctx) {
  for (const RegExportCommand& row : RegExportCommands()) {
    // Nothing waits for the command; an export that did not finish in time
    // is reported as missing when it is captured.
    (void)ctx.platform.processes.StartHidden("reg export \"" + std::string(row.key) + "\" \"" +
                                             ctx.WorkspaceFile(row.raw_name) + "\"");
  }
}

// Turns each raw reg output into its "(REG)" copy and removes the raw file.
void CaptureRegExports(CollectContext& ctx) {
  Files& files = ctx.platform.files;
  const std::string folder = ctx.Workspace() + "\\";
  for (const RegExportCapture& row : RegExportCaptures()) {
    // With the Office option off the raw Office export stays as reg wrote it.
    if (row.needs_ms_office && !ctx.settings.Get(Option::kMsOffice)) continue;
    const std::string raw = folder + row.raw_name;
    if (!files.FileExists(raw)) {
      ctx.log.LogLine(std::string("[-] не удалось обнаружить файл ") + row.raw_name);
      continue;
    }
    CopyUnicodeIntoWorkspace(ctx, folder, "(REG)", row.raw_name);
    // The capture normally removes the raw file already (it is its own plain
    // copy); a failure to delete it has been logged there.
    if (files.FileExists(raw)) (void)files.DeleteFile(raw);
  }
}

void ExportBranch(CollectContext& ctx, const BranchExport& row, bool wow64) {
  const std::string target = ctx.WorkspaceFile(row.result_name);
  const bool view64 =
      row.view == ExportView::k64 || (row.view == ExportView::k64WhenWow64 && wow64);
  if (view64) {
    ExportRegistryBranch64(ctx.platform, row.root, row.key, target);
  } else {
    ExportRegistryBranch(ctx.platform, row.root, row.key, target);
  }
  // Logged whatever the export did: a 64-bit row on 32-bit Windows too.
  ctx.log.LogLine(std::string(row.caption) + "[" + RegRootName(row.root) + "\\" + row.key +
                  "] ---> \"" + row.result_name + "\"");
}

std::string SmbAdvice() {
  std::string advice = kSmbAdviceTitle;
  for (const char* value : SmbAdviceValues()) {
    advice += "\r     " + RegValueNamePart(value) + "=dword:00000000";
  }
  return advice;
}

}  // namespace

void RunRegistryExportSet(CollectContext& ctx) {
  StartRegExports(ctx);
  ctx.platform.processes.Sleep(ctx.waits.after_reg_export);
  CaptureRegExports(ctx);

  ctx.log.SetColor(LogColor::kBlue);
  ctx.log.LogLine(kBranchExportHeading);
  const bool wow64 = IsWow64(ctx.platform);
  for (const BranchExport& row : BranchExports()) ExportBranch(ctx, row, wow64);

  ctx.log.SetColor(LogColor::kGreen);
  ctx.log.LogLine(SmbAdvice());
}

}  // namespace kv
