/*
 * Walks a fixed table of log folders, turns each row's root letter into a real path and hands
 * folder, prefix and mask to the shared log-copying routine. One declaration serves every row, so
 * they all go to the same index under the same setting. That setting is not tested here; the
 * declaration carries it to the routine.
 */
#include "collect/products/tarnel_quill.h"

#include "collect/products/log_index.h"
#include "engine/primitives.h"

namespace kv {
namespace {

const LogIndexDecl kTarnelQuillLogs = {
    .setting = Option::kTarnelQuill,
    .product = "Tarnel-Quill",
    .search_trace = "Tarnel-Quill ",
    .index = "(Tarnel-Quill)_Log.csv",
};

// Where the logs lie: root ("A" the user's roaming application data, "D"
// the all-users one, "T" the temporary folder with its final backslash, "W"
// the Windows folder) + folder, the copies' prefix and the mask.
struct LogFolder {
  char root;
  // Joined to the root as it stands, so it brings its own leading and final backslash; it is empty
  // for "T", whose root already ends in one.
  const char* folder;
  // Tells apart copies of same-named files from different folders. Rows of one folder can share a
  // prefix because their masks never match the same name: tarnel*.log and 3d-ezazada*.log start
  // differently.
  const char* prefix;
  const char* mask;
};

constexpr LogFolder kLogFolders[] = {
    {'A', "\\Zelvant\\3D-Ezazada\\Logs\\", "(AppData_3D-Ezazada)", "*.log"},
    {'A', "\\Zelvant\\Tarnel-Quill\\Logs\\", "(AppData_Tarnel-Quill)", "*.log"},
    {'A', "\\Zelvant\\Tarnel-Quill Enterprise\\Logs\\", "(AppData_TQEnterprise)", "*.log"},
    {'A', "\\Zelvant\\Tarnel-myAdmin\\Logs\\", "(AppData_Tarnel-myAdmin)", "*.log"},
    {'A', "\\Zelvant\\Tarnel-XPS\\Logs\\", "(AppData_Tarnel-XPS)", "*.log"},
    {'D', "\\Zelvant\\Tarnel Server\\Logs\\", "(PData_TServer)", "*.log"},
    {'D', "\\Zelvant\\TarnelUpdater\\InstallLog\\", "(PData_TarnelUpInst)", "*.log"},
    {'D', "\\Zelvant\\TarnelUpdater\\Logs\\", "(PData_TarnelUp)", "*.log"},
    {'D', "\\Zelvant\\SearchServer\\Logs\\", "(PData_SearchServer)", "*.log"},
    {'T', "", "(Tmp)", "tarnel*.log"},
    {'T', "", "(Tmp)", "3d-ezazada*.log"},
    {'W', "\\Temp\\", "(WTmp)", "tarnel*.log"},
    {'W', "\\Temp\\", "(WTmp)", "3d-ezazada*.log"},
};

std::string Root(CollectContext& ctx, char root) {
  Platform& p = ctx.platform;
  switch (root) {
    case 'A':
      return SpecialFolderPath(p, csidl::kAppData);
    case 'D':
      return SpecialFolderPath(p, csidl::kCommonAppData);
    case 'T':
      return p.files.TempPath();
    // Takes "W" and also any letter not listed above, so a new root needs its own case.
    default:
      return SpecialFolderPath(p, csidl::kWindows);
  }
}

}  // namespace

void CollectTarnelQuill(CollectContext& ctx) {
  for (const LogFolder& row : kLogFolders) {
    CollectTarnelQuillLogs(ctx, Root(ctx, row.root) + row.folder, row.prefix, row.mask);
  }
}

void CollectTarnelQuillLogs(CollectContext& ctx, const std::string& folder,
                            const std::string& prefix, const std::string& mask) {
  // Mask goes before prefix here, the reverse of this function's own order; both are strings, so a
  // swap would still compile.
  CollectLogsWithIndex(ctx, kTarnelQuillLogs, folder, mask, prefix);
}

}  // namespace kv
