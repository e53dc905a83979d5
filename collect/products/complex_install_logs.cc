#include "collect/products/complex_install_logs.h"

#include "collect/products/log_index.h"
#include "formats/registry_read.h"
#include "platform/error.h"

namespace kv {
namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kListName[] = "Install_log.csv";

// A release of the complex: its uninstall entry and its log's name.
struct ComplexRelease {
  const char* entry;
  const char* log;
  bool source_tested;  // the copy is tried only when the log is there
};

constexpr ComplexRelease kComplex2013 = {"КОМПЛЕКС РЕШЕНИЙ ЗЕЛВАНТ 2013", "Complex2013Install.log",
                                         true};
constexpr ComplexRelease kComplex2011 = {"КОМПЛЕКС РЕШЕНИЙ ЗЕЛВАНТ 2011", "Complex2011Install.log",
                                         false};

std::string InstallLocation(CollectContext& ctx, const ComplexRelease& release) {
  return ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine, kUninstallKey,
                            release.entry, "InstallLocation");
}

// Copies folder\log into the workspace under its own name, never over a
// file already there; a copy is logged and listed, a failure neither. An
// entry without a folder has no log: the bare name would be looked for at
// the root of the current drive.
void CopyInstallLog(CollectContext& ctx, const ComplexRelease& release, const std::string& folder) {
  if (folder.empty()) return;
  const std::string source = folder + "\\" + release.log;
  if (release.source_tested && !ctx.platform.files.FileExists(source)) return;
  if (!ctx.platform.files.CopyFile(source, ctx.WorkspaceFile(release.log), true).ok()) return;
  ctx.log.LogLine("[" + source + "] ---> \"" + release.log + "\"");
  ctx.copy_buffer.Add(LogIndexRow(ctx, release.log, folder));
}

}  // namespace

void CollectComplexInstallLogs(CollectContext& ctx) {
  if (!ctx.settings.Get(Option::kLogs)) {
    ctx.log.LogLine("[X] Журналы установки КОМПЛЕКСа");
    return;
  }
  ctx.copy_buffer.Clear();
  ctx.copy_buffer.Add(kLogIndexHeader);
  ctx.log.SetColor(LogColor::kBlue);
  ctx.log.LogLine("\rЖурналы установки КОМПЛЕКСа:");

  if (const std::string folder = InstallLocation(ctx, kComplex2013); !folder.empty()) {
    CopyInstallLog(ctx, kComplex2013, folder);
  } else {
    CopyInstallLog(ctx, kComplex2011, InstallLocation(ctx, kComplex2011));
  }

  const Status saved = ctx.copy_buffer.SaveToFile(ctx.platform.files, ctx.platform.codepages,
                                                  ctx.WorkspaceFile(kListName));
  if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
}

}  // namespace kv
