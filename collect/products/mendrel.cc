/*
 * Gathers Mendrel's registry branches, folder inventories, logs and shared settings, then lists
 * the vault named in its server options. CollectMendrel finds the install folder first and stops
 * without one; the run object then carries that folder to the inventory and copy steps. The
 * product setting switches the library and vault steps, while the 64-bit exports and the copy of
 * MendrelBase.ini do not depend on it. The shared ctx.copy_buffer is used for one output at a
 * time, so each step here clears it before filling it.
 */
#include "collect/products/mendrel.h"

#include "collect/products/product_pattern.h"
#include "engine/primitives.h"
#include "formats/file_inventory.h"
#include "formats/registry_read.h"
#include "platform/error.h"

namespace kv {
namespace {

constexpr char kMendrelKey[] = "SOFTWARE\\Zelvant\\Mendrel";
constexpr char kServerKey[] = "SOFTWARE\\Zelvant\\Mendrel\\Server";
constexpr char kVaultValue[] = "DATALINK";

constexpr char k64[] = "    (64)";
// Written on 64-bit Windows only, before anything else.
constexpr ExportRow kExports64[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Mendrel\\", "(REG)(64)Mendrel.txt", true, k64},
    {RegRoot::kCurrentUser, "SOFTWARE\\Zelvant\\Mendrel\\", "(REG)(64)HKCU_Mendrel.txt", true, k64},
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\VELMAR-3D\\AddIns\\", "(REG)(64)V_Mendrel.txt",
     true, k64},
};
// The same three branches as in kExports64, but under names without "(64)", so both sets can lie
// side by side in the workspace. These are written only with the setting on and the install folder
// present.
constexpr ExportRow kExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Mendrel\\", "(REG)Mendrel.txt"},
    {RegRoot::kCurrentUser, "SOFTWARE\\Zelvant\\Mendrel\\", "(REG)HKCU_Mendrel.txt"},
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\VELMAR-3D\\AddIns\\", "(REG)V_Mendrel.txt"},
};

constexpr InventoryItem kInventories[] = {
    {"P", "\\Clients", "Mendrel_Clients"},
    {"P", "\\Server", "Mendrel_Server"},
};

// The logs, UTF-16 or ANSI; the prefix tells where each lay: (PF) the
// install folder, (AU) the all-users data folder, (AD) the user's.
constexpr CopyRow kLogs[] = {
    {"P", "\\Server\\", "MendrelServer.log", "(Mendrel)(PF)", CopyHow::kUnicode},
    {"P", "\\Server\\", "conv.log", "(Mendrel)(PF)", CopyHow::kUnicode},
    {"D", "\\Zelvant\\MENDREL\\", "MendrelServer.log", "(Mendrel)(AU)", CopyHow::kUnicode},
    {"D", "\\Zelvant\\MENDREL\\", "conv.log", "(Mendrel)(AU)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "MendrelClient.log", "(Mendrel)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "MendrelServer.log", "(Mendrel)(AD)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "CMCMendrel.log", "(Mendrel)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "mrIndexation.log", "(Mendrel)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "mrclient_acad.log", "(Mendrel)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "Import.log", "(Mendrel)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "Files.log", "(Mendrel)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "Export.log", "(Mendrel)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "mrclient_velmar.log", "(Mendrel)", CopyHow::kUnicode},
    {"A", "\\Zelvant\\MENDREL\\", "conv.log", "(Mendrel)(AD)", CopyHow::kUnicode},
};

// The shared settings file under the common program files folder.
constexpr char kSharedIniFolder[] = "\\Zelvant Shared\\MENDREL\\";
constexpr char kSharedIni[] = "MendrelCMC.ini";
constexpr char kSharedIniCopy[] = "(Mendrel)MendrelCMC.ini";

constexpr char kFolderMissing[] = "Не могу получить список файлов Mendrel, каталог не найден.";
constexpr char kVaultUnset[] =
    "Не могу получить список файлов хранилища Mendrel, нет параметра реестра";
constexpr char kVaultMissing[] =
    "Не могу получить список файлов хранилища Mendrel, каталог не найден.";
constexpr char kVaultList[] = "(Mendrel)DataSets_Files.csv";
constexpr char kVaultAccessList[] = "(cmd)(Mendrel)Vault_cacls.txt";

// A list that cannot be written raises Error and so ends the collector, whereas a missing folder
// only costs a log line and the step concerned.
void Save(CollectContext& ctx, const TextList& list, const std::string& name) {
  const Status saved =
      list.SaveToFile(ctx.platform.files, ctx.platform.codepages, ctx.WorkspaceFile(name));
  if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
}

// "MendrelCMC.ini" goes through the shell's copy into the workspace, which
// is made the current folder, and is then rewritten with its header as
// "(Mendrel)MendrelCMC.ini"; the plain copy stays beside it. A missing file
// is passed over without a line.
void CopySharedIni(CollectContext& ctx) {
  Platform& p = ctx.platform;
  // The folder constant begins and ends with a backslash, so the three parts join without adding a
  // separator.
  const std::string source =
      SpecialFolderPath(p, csidl::kProgramFilesCommon) + kSharedIniFolder + kSharedIni;
  const std::string workspace = p.files.TempPath() + "KV_Temp\\";
  (void)p.files.SetCurrentDirectory(workspace);
  if (!p.files.FileExists(source)) return;
  // A failed shell copy is only logged; whether the step goes on is decided by the read of the
  // workspace file below.
  if (!ShellCopy(p, source, workspace)) ctx.log.LogLine("Copy Failed MendrelCMC.ini");
  std::string content;
  if (!ReadWholeFile(ctx, workspace + kSharedIni, &content)) return;
  ctx.copy_buffer.Clear();
  ctx.copy_buffer.Add(std::string(kSharedIni) + ": [" + source + "]");
  ctx.copy_buffer.Add(kCopyHeaderRule);
  ctx.copy_buffer.Add(kCopyHeaderBlank);
  // The file's bytes are taken as ANSI and converted to UTF-8 before they join the header lines in
  // the buffer. The header names the source path, which the workspace copy alone would not show.
  ctx.copy_buffer.AddText(p.codepages.ToUtf8(content, p.codepages.AnsiCodePage()));
  Save(ctx, ctx.copy_buffer, kSharedIniCopy);
  ctx.log.LogLine(std::string(" ") + kSharedIni + " ---> \"" + kSharedIniCopy + "\"");
}

// Step 4: the library's own folders, logs, settings and branches.
void CollectLibrary(ProductRun& run) {
  CollectContext& ctx = run.ctx;
  const std::string& path = run.install_path();
  // The registry may name a folder that is no longer on disk. In that case the whole step is
  // dropped, including the logs in the data folders and the kExports branches, but CollectMendrel
  // still goes on to the vault.
  if (!ctx.platform.files.DirectoryExists(path)) {
    ctx.log.LogLine(kFolderMissing);
    return;
  }
  for (const InventoryItem& row : kInventories) InventoryStep(run, row);
  for (const CopyRow& row : kLogs) CopyStep(run, row);
  CopySharedIni(ctx);
  for (const ExportRow& row : kExports) ExportStep(ctx, row);
  DumpAccessList(ctx, path, "Mendrel");
}

// Step 5: the inventory of the vault's data sets and its access list.
void CollectVault(CollectContext& ctx, const std::string& vault) {
  EventLog& log = ctx.log;
  // An unset value and a folder that does not exist get separate lines, so the log tells a
  // registry gap from a missing or unreachable vault.
  if (vault.empty()) {
    log.LogLine(kVaultUnset);
    return;
  }
  if (!ctx.platform.files.DirectoryExists(vault)) {
    log.LogLine(kVaultMissing);
    return;
  }
  log.SetColor(LogColor::kBlue);
  log.LogLine("\rХранилище: ");
  log.SetColor(LogColor::kBlack);
  log.LogLine("[HKEY_LOCAL_MACHINE\\" + std::string(kServerKey) + "\\Options]");
  log.LogLine("\"" + std::string(kVaultValue) + "\"=\"" + vault);
  log.LogLine("Список файлов Mendrel в папке [" + vault + "\\DataSets\\] ---> \"" + kVaultList +
              "\"");
  // CopySharedIni leaves its text in this buffer, so without the clear the settings file would end
  // up at the head of the inventory.
  ctx.copy_buffer.Clear();
  ctx.copy_buffer.Add(kInventoryHeader);
  (void)AppendFolderListing(ctx, vault + "\\DataSets");  // its errors are shown; rows so far stay
  // Saved even when the listing failed, so the file then holds the header and whatever rows were
  // gathered. The save has to come before the buffer is cleared.
  Save(ctx, ctx.copy_buffer, kVaultList);
  ctx.copy_buffer.Clear();
  // The access list is taken for the vault folder itself, while the inventory above covers only
  // its DataSets subfolder: for D:\Vault, the listing is of D:\Vault\DataSets and the rights are
  // those of D:\Vault.
  DumpAccessListInto(ctx, vault, kVaultAccessList);
}

}  // namespace

void CollectMendrel(CollectContext& ctx) {
  Platform& p = ctx.platform;
  LogProductHeading(ctx, "Mendrel");
  // True for a 32-bit process on 64-bit Windows. These exports come before the search for the
  // install folder, so they are made even when no Path value is found.
  if (IsWow64(p)) {
    for (const ExportRow& row : kExports64) ExportStep(ctx, row);
  }

  // The declaration stays empty because this collector makes its own checks and calls its steps by
  // hand; the run is needed for its folders.
  ProductDecl spec;
  ProductRun run(ctx, spec);
  // A reference into the run, not a copy: assigning to it is what gives the "P" rows of
  // kInventories and kLogs their base folder.
  std::string& path = run.install_path();
  path = ReadRegistryString(p, ctx.log, RegRoot::kLocalMachine, kMendrelKey, "", "Path");
  // The 64-bit view is asked only when the first read gives nothing, so the first read wins if
  // both views hold a Path.
  if (path.empty()) {
    path = ReadRegistryString64(p, ctx.log, RegRoot::kLocalMachine, kMendrelKey, "", "Path");
  }
  if (path.empty()) return;

  const bool on = ctx.settings.Get(Option::kMr);
  if (on) CollectLibrary(run);
  // Read after CollectLibrary but outside its condition; the value is used only when the setting
  // is on.
  const std::string vault =
      ReadRegistryString(p, ctx.log, RegRoot::kLocalMachine, kServerKey, "Options", kVaultValue);
  if (on) CollectVault(ctx, vault);

  std::string source;
  // Runs with the setting off as well, but not without an install folder. It is given the key and
  // value names instead of the vault string, so it does not depend on the checks in CollectVault.
  CopyFromRegistryFolder(ctx, RegRoot::kLocalMachine, kServerKey, "Options", kVaultValue, "",
                         "\\DataSets\\", "MendrelBase.ini", "Mendrel", &source);
}

}  // namespace kv
