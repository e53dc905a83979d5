/*
 * Collects Ostrand and Tabulor by calling the pattern's step functions one by one, since much of
 * the work does not depend on the setting or on an install path being found. Each collector first
 * runs LocateWithDirectory, which fills the ProductRun with the version and the folder "P" that
 * the later steps read. For Ostrand the setting gates the branch export, the inventory and the CSV
 * logs, while settings files and file reports follow regardless. For Tabulor the executable must
 * exist before the setting is even asked.
 */
#include "collect/products/ostrand.h"

#include "collect/products/log_index.h"
#include "collect/products/product_pattern.h"
#include "collect/system/software_sections.h"
#include "formats/file_facts.h"
#include "formats/registry_read.h"

namespace kv {

// Visible to other files because ostrand.h, included above, declares it extern; a const at
// namespace scope is otherwise local to its file.
const char kOstrandLogIndex[] = "(Ostrand)_Log.csv";

namespace {

// ---- Ostrand ---------------------------------------------------------------

constexpr char kOstrandHeading[] = "САПР ТП ОСТРАНД / Справочник технолога";

constexpr ExportRow kOstrandExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Ostrand", "(REG)Ostrand.txt"},
};
constexpr InventoryItem kOstrandInventories[] = {{"P", "", "Ostrand"}};

// The settings files and logs, copied whether or not the product was found.
constexpr CopyRow kOstrandCopies[] = {
    {"P", "data", "Data.ini", "(Ostrand)"},
    {"P", "Charts2", "ReportManager.ini", "(Ostrand)"},
    {"P", "data", "Integrity.ini", "(Ostrand)"},
    {"P", "Welding\\bin", "ChangeOperCode.ini", "(Ostrand)"},
    {"P", "Welding\\bin", "LinkModule.ini", "(Ostrand)"},
    {"P", "Welding\\bin", "MisID.ini", "(Ostrand)"},
    {"P", "Welding\\bin", "ModuleVars.ini", "(Ostrand)"},
    {"P", "Welding\\bin", "ModuleVars.xml", "(Ostrand)", CopyHow::kWorkspace, "", false},
    {"P", "Welding\\bin", "SeamControl.ini", "(Ostrand)"},
    {"T", "", "LogApp.log", "(Ostrand)"},
    {"T", "", "TBLogDebug.txt", "(Ostrand)"},
    {"T", "", "TBLogError.txt", "(Ostrand)"},
    {"T", "", "TechReferlog.txt", "(Ostrand)"},
    {"T", "", "OstrandLog.xml", "(Ostrand)", CopyHow::kWorkspace, "", false},
    {"T", "", "TBLogError.xml", "(Ostrand)", CopyHow::kWorkspace, "", false},
};

// The CSV logs lie in the temporary folder.
constexpr char kCsvLogFolder[] = "\\Ostrand\\Logs";
constexpr char kCsvLogMask[] = "*.csv";
// Goes between the product tag and the file name, so "run1.csv" is stored as
// "(Ostrand)(Tmp)run1.csv".
constexpr char kCsvLogExtra[] = "(Tmp)";

const LogIndexDecl kOstrandLogs = {Option::kOstrand, "Ostrand",
                                   "Условие поиска csv файлов ОСТРАНД: ", kOstrandLogIndex};

// The executable, reported with its version, and the PLM components that
// come with the product, reported with their size and date, under the bin
// folder of the value Directory.
constexpr char kOstrandExe[] = "bin\\Ostrand.exe";
// Appended to Directory without a separator, so that value has to end in a backslash: "D:\Ost\"
// gives "D:\Ost\bin\BrakwellX.ocx".
constexpr const char* kOstrandComponents[] = {
    "bin\\BrakwellBtns.dll",
    "bin\\BrakwellX.ocx",
    "bin\\BrakwellXConfig.ocx",
};

// ---- Tabulor -----------------------------------------------------------------

constexpr ExportRow kTabulorExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Tabulor", "(REG)Tabulor.txt"},
};
constexpr InventoryItem kTabulorInventories[] = {{"P", "", "Tabulor"}};
constexpr char kTabulorExe[] = "TechReference.exe";

// ---- Shared ----------------------------------------------------------------

// Both products keep their folder in InstallPath of the version subkey, or,
// when that is empty, in Directory.
void LocateWithDirectory(ProductRun& run) {
  // Has to come first: it reads the version, and the fallback below looks for Directory in that
  // version's subkey.
  LocateStep(run);
  if (run.install_path().empty()) {
    // The assignment goes through the reference into folders["P"], so rows rooted at "P" use the
    // fallback too. If Directory is empty as well, "P" stays empty and ExportAndInventory takes
    // the product as absent.
    run.install_path() = ReadVersionValue(run.ctx, run.spec.key, run.version, "Directory");
  }
}

void LogBlue(CollectContext& ctx, const std::string& text) {
  // Remembers the colour in force so that the caller gets back its own, not a fixed default;
  // without this, the lines that follow would stay blue.
  const LogColor before = ctx.log.color();
  ctx.log.SetColor(LogColor::kBlue);
  ctx.log.LogLine(text);
  ctx.log.SetColor(before);
}

// A blank line, a blue title and the value on a line of its own.
void LogTitledValue(CollectContext& ctx, const std::string& title, const std::string& value) {
  ctx.log.LogLine(" ");
  LogBlue(ctx, title);
  ctx.log.LogLine(value);
}

// Branch export and inventory of a found product; its absence line when
// the install path is empty.
void ExportAndInventory(ProductRun& run, const char* absent_name) {
  if (run.install_path().empty()) {
    run.ctx.log.LogLine(AbsenceLine(absent_name));
    return;
  }
  // Neither the setting nor the executable is checked here; both collectors test their option
  // before calling.
  for (const ExportRow& row : run.spec.exports) ExportStep(run.ctx, row);
  for (const InventoryItem& row : run.spec.inventories) InventoryStep(run, row);
}

// Read piece by piece by the step functions and not run through RunProductPattern, so
// CollectOstrand itself tests the option, logs the heading and loops over the copies.
const ProductDecl kOstrand = {
    .key = "Ostrand",
    .setting = Option::kOstrand,
    .absent_name = "Ostrand",
    .copies = kOstrandCopies,
    .exports = kOstrandExports,
    .inventories = kOstrandInventories,
};

const ProductDecl kTabulor = {
    .key = "Tabulor",
    .setting = Option::kTabulor,
    .absent_name = "Tabulor",
    .exports = kTabulorExports,
    .inventories = kTabulorInventories,
};

}  // namespace

// Fixes the setting, tag and index file through kOstrandLogs, so callers choose just the folder,
// the mask and the extra part of the copied names.
void CollectOstrandCsvLogs(CollectContext& ctx, const std::string& folder, const std::string& mask,
                           const std::string& extra) {
  CollectLogsWithIndex(ctx, kOstrandLogs, folder, mask, extra);
}

void CollectOstrand(CollectContext& ctx) {
  ProductRun run(ctx, kOstrand);
  LocateWithDirectory(run);
  // Logged before anything is known to be present, so the section appears for a missing product
  // and with the setting off too.
  LogProductHeading(ctx, kOstrandHeading);
  // The setting covers the absence line as well: when it is off, a missing install path is not
  // mentioned.
  if (ctx.settings.Get(Option::kOstrand)) ExportAndInventory(run, kOstrand.absent_name);

  CollectOstrandCsvLogs(ctx, run.Folder("T") + kCsvLogFolder, kCsvLogMask, kCsvLogExtra);
  for (const CopyRow& row : kOstrand.copies) CopyStep(run, row);

  // The file reports name the folder of Directory itself, not the
  // fallback above.
  const std::string release = ReadVersionValue(ctx, kOstrand.key, run.version, "ProductVersion");
  const std::string directory = ReadVersionValue(ctx, kOstrand.key, run.version, "Directory");
  Platform& p = ctx.platform;
  // A missing executable is passed over without a line, and the components below are still looked
  // for.
  if (const std::string exe = directory + kOstrandExe; p.files.FileExists(exe)) {
    ctx.log.LogLine(" ");
    LogBlue(ctx, "Файл: " + exe);
    ctx.log.LogLine(FileLine(p, "", exe, FileLineVersion::kOrZeros));
  }
  for (const char* component : kOstrandComponents) {
    const std::string path = directory + component;
    if (!p.files.FileExists(path)) continue;
    ctx.log.LogLine(" ");
    LogBlue(ctx, "Файл: " + path);
    ctx.log.LogLine("Размер файла в байтах: " + std::to_string(FileSizeOf(p, path)));
    ctx.log.LogLine("Дата создания файла: " + FileDateText(p, path));
  }
  // The title carries CurrentVersion and the line under it ProductVersion: with "5" and "5.1.3"
  // the log shows "Версия Ostrand 5:" and then "5.1.3".
  if (!release.empty()) LogTitledValue(ctx, "Версия Ostrand " + run.version + ":", release);
}

void CollectTabulor(CollectContext& ctx) {
  ProductRun run(ctx, kTabulor);
  LocateWithDirectory(run);
  Platform& p = ctx.platform;
  // The executable decides here, not the install path: when it is not found, the export and the
  // inventory are skipped without an absence line.
  if (const std::string exe = run.install_path() + kTabulorExe; p.files.FileExists(exe)) {
    ctx.log.LogLine(" ");
    LogBlue(ctx, kTabulorExe);
    ctx.log.LogLine(FileLine(p, "", exe, FileLineVersion::kOrZeros));
    if (ctx.settings.Get(Option::kTabulor)) ExportAndInventory(run, kTabulor.absent_name);
  }
  // From here on neither the executable nor the setting matters; each value is logged if the
  // registry holds it.
  const std::string release = ReadVersionValue(ctx, kTabulor.key, run.version, "ProductVersion");
  if (!release.empty()) LogTitledValue(ctx, "Версия УТС " + run.version + ":", release);
  // ReadVersionValue reaches no deeper than the version subkey, so the path is built by hand:
  // version "3" leads to "SOFTWARE\Zelvant\Tabulor\3", and the value is read from its subkey
  // BDConnection.
  const std::string sql_server = ReadRegistryString(
      p, ctx.log, RegRoot::kLocalMachine, std::string(kVendorKeyPath) + "\\Tabulor\\" + run.version,
      "BDConnection", "TypeSQLServer");
  if (!sql_server.empty()) LogTitledValue(ctx, "SQLServer УТС:", sql_server);
}

}  // namespace kv
