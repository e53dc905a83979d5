#include "collect/products/brakwell.h"

#include <span>

#include "collect/products/product_pattern.h"
#include "engine/primitives.h"
#include "formats/file_inventory.h"
#include "formats/registry_read.h"

namespace kv {

const char kBrakwellKeyPath[] = "SOFTWARE\\Zelvant\\Brakwell";

namespace {

// Folders of the rows below: "C" the shared-data folder (CommonPath, joined
// to names that begin with a backslash), "P" the install folder (Path,
// ending in a backslash), "A", "D", "T" and "F" as every product collector
// names them, and "TechARM" the technologist's workplace folder of the
// install (ChooseTechArmFolder).
constexpr char kTechArmFolder[] = "TechARM";

constexpr CopyRow kChangeTemplates[] = {
    {"C", "\\Template.Chang", "changes.ini", "(Brakwell)", CopyHow::kWorkspace, "(K2009)"},
    {"C", "\\Template.Chang\\Template.Lyt", "BlankStyles.ini", ""},
};

constexpr CopyRow kTechnologistSettings[] = {
    {"C", "\\Settings\\BT", "BT.ini", ""},
};

// The settings files, rows 1 to 20 in the order the collector takes them in
// four runs: 1-5, 6-12, 13-16, 17-20.
constexpr CopyRow kSettingsFiles[] = {
    // Technologist's workplace and archives.
    {"C", "\\Settings\\BrakwellOSNPlugin", "ExportTPService.ini", "(Brakwell)"},
    {"C", "\\Settings\\BrakwellOSNPlugin", "Settings.xml", "(Brakwell)", CopyHow::kWorkspace, "",
     false},
    {"C", "\\Settings\\АРХИВ", "Archive.ini", "(COD)", CopyHow::kWorkspace, "(K2011)"},
    {"D", "\\Zelvant\\Brakwell", "Archive.ini", "(AU)", CopyHow::kWorkspace, "(K2011)"},
    {"C", "\\Template.Chang", "Changes.xml", "", CopyHow::kWorkspace, "", false},
    // Module settings.
    {"C", "\\Settings\\Effectivity", "Effectivity.ini", "(Brakwell)"},
    {"C", "\\Settings\\ARMTech", "ARMTech.ini", "(Brakwell)"},
    {"C", "\\Settings\\AltiumDesigner\\Mendrel", "mrCSV.ini", "(Brakwell)"},
    {"C", "\\Settings\\RequestPlugin", "RequestPlugin.ini", "(Brakwell)"},
    {"C", "\\Settings\\RequestPlanPlugin", "RequestPlanPlugin.ini", "(Brakwell)"},
    {"P", "Client", "Brakwell.ini", ""},
    {"P", "Client", "ClassifierESKD.ini", ""},
    // Module settings, continued.
    {"P", "Client\\Модуль АРХИВ", "Archive.ini", "(Brakwell)", CopyHow::kWorkspace, "(K2009)"},
    {kTechArmFolder, "", "TechARM.ini", "(Brakwell)"},
    {"P", "AppServer", "BrakwellAppServerMain.ini", "(Brakwell)"},
    {"P", "AppServer", "BrakwellAppServerMain.log", "(Brakwell)"},
    // Per-user settings.
    {"A", "\\Zelvant\\BRAKWELL", "Brakwell.ini", "(Brakwell)"},
    {"A", "\\Zelvant\\Spelrin", "Division.ini", "(Spelrin)"},
    {"A", "\\Zelvant\\Spelrin", "SpelrinConf.ini", "(Spelrin)"},
    {"A", "\\Zelvant\\Spelrin", "config.xml", "(Spelrin)", CopyHow::kWorkspace, "", false},
};
constexpr std::span<const CopyRow> kSettingsRows(kSettingsFiles);
const std::span<const CopyRow> kWorkplaceSettings = kSettingsRows.subspan(0, 5);
const std::span<const CopyRow> kModuleSettings = kSettingsRows.subspan(5, 7);
const std::span<const CopyRow> kModuleSettingsContinued = kSettingsRows.subspan(12, 4);
const std::span<const CopyRow> kUserSettings = kSettingsRows.subspan(16, 4);

// The CAD and application proxies' property tables: taken from the shared
// data folder C when the file is there, else from the install folder P.
struct ProxyRow {
  const char* file;
  const char* shared_folder;   // under C; nullptr: the install folder only
  const char* install_folder;  // under P
};

constexpr ProxyRow kProxies[] = {
    {"TL_PropTab.ini", nullptr, "Client\\Integrator\\Proxy_TL"},
    {"OstrandPropTab.ini", "\\Settings\\Proxy_OSTRAND", "Client\\Integrator\\Proxy_OSTRAND"},
    {"V3DSPDS_proxy.ini", nullptr, "Client\\Integrator\\Proxy_VELMAR3DSPDS"},
    {"V3DPropTab.ini", "\\Settings\\Proxy_VELMAR3D", "Client\\Integrator\\Proxy_VELMAR3D"},
    {"WPCalcPropTab.ini", "\\Settings\\Proxy_WPCalc", "Client\\Integrator\\Proxy_WPCalc"},
    {"SWPropTab.ini", "\\Settings\\Proxy_SolidWorks", "Client\\Integrator\\Proxy_SolidWorks"},
    {"CAM_proxy.ini", "\\Settings\\Proxy_CAM", "Client\\Integrator\\Proxy_CAM"},
    {"AutoCADPropTab.ini", "\\Settings\\Proxy_AutoCAD", "Client\\Integrator\\Proxy_AutoCAD"},
    {"eCADPropTab.ini", "\\Settings\\Proxy_AD", "Client\\Integrator\\Proxy_AD"},
};
constexpr char kProxyTag[] = "(Brakwell)";

// The logs. The notification service keeps its logs open, so they go
// through the shell's copy.
constexpr CopyRow kLogs[] = {
    {"T", "", "PrintIT.log", "(Brakwell)"},
    {"T", "\\Zelvant\\Brakwell\\Notification", "CMCBrakwellMailService.log", "(Brakwell)",
     CopyHow::kShellCopy},
    {"T", "\\Zelvant\\Brakwell\\Notification", "AutoNotificationListner.log", "(Brakwell)",
     CopyHow::kShellCopy, "", true, Option::kNotificationLog},
    {"D", "\\Zelvant\\Brakwell\\BWFAuditService\\", "Audit.log", "(Brakwell)"},
    {"D", "\\Zelvant\\Brakwell\\BWFAuditService\\", "Monitoring.log", "(Brakwell)"},
    {"D", "\\Zelvant\\Brakwell\\", "SettingUpCOMPlus.log", "(Brakwell)"},
    {"D", "\\Zelvant\\Brakwell\\", "WFScriptLog.txt", "(Brakwell)"},
};

// The change-notice template of the common files folder. Its workspace
// name differs from the shared-data folder's copy only in letter case, so
// on Windows it is the same file: this copy replaces that one when its
// source exists.
constexpr CopyRow kSharedChangeTemplate[] = {
    {"F", "\\Zelvant Shared\\Template.Chang", "changes.Ini", "(Brakwell)"},
};

constexpr InventoryItem kPluginStore[] = {
    {"D", "\\Zelvant\\BRAKWELL\\PluginStore\\", "BrakwellPluginStore"},
};

constexpr ExportRow kExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Brakwell", "(REG)Brakwell.txt"},
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Spelrin", "(REG)Spelrin.txt"},
};

// The install folder: with the short-inventory setting, the files directly
// in it and the named subfolders with everything in them (the joint holds
// two backslashes, as the folder names are appended with one of their own);
// without it, everything.
constexpr InventoryItem kShortInventory[] = {
    {"P", "", "Brakwell", InventoryMode::kNewFlat},
    {"P", "\\Administrators", "Brakwell", InventoryMode::kAppend},
    {"P", "\\Administrator", "Brakwell", InventoryMode::kAppend},
    {"P", "\\Agent", "Brakwell", InventoryMode::kAppend},
    {"P", "\\AppServer", "Brakwell", InventoryMode::kAppend},
    {"P", "\\Client", "Brakwell", InventoryMode::kAppend},
    {"P", "\\Configurator", "Brakwell", InventoryMode::kAppend},
    {"P", "\\Import", "Brakwell", InventoryMode::kAppend},
    {"P", "\\Spelrin", "Brakwell", InventoryMode::kAppend},
    {"P", "\\Sync", "Brakwell", InventoryMode::kAppend},
    {"P", "\\WorkFlow", "Brakwell", InventoryMode::kAppend},
};
constexpr InventoryItem kFullInventory[] = {
    {"P", "", "Brakwell"},
};

const ProductDecl kBrakwell{};

std::string ReadBrakwellValue(CollectContext& ctx, const std::string& name) {
  return ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine, kBrakwellKeyPath, "",
                            name);
}

void LogBlue(CollectContext& ctx, const std::string& text) {
  ctx.log.SetColor(LogColor::kBlue);
  ctx.log.LogLine(text);
}

void Copy(ProductRun& run, std::span<const CopyRow> rows) {
  for (const CopyRow& row : rows) CopyStep(run, row);
}

void Inventory(ProductRun& run, std::span<const InventoryItem> rows) {
  for (const InventoryItem& row : rows) InventoryStep(run, row);
}

// The technologist module's database, byte for byte, never over an
// existing copy.
void CopyTechnologistDatabase(CollectContext& ctx, const std::string& common) {
  const std::string source = common + "\\Settings\\BT\\BT.mdb";
  if (!ctx.platform.files.FileExists(source)) {
    ctx.log.LogLine("[-] [" + source + "] x \"BT.mdb\"");
    return;
  }
  const Status copied = ctx.platform.files.CopyFile(source, ctx.WorkspaceFile("BT.mdb"), true);
  if (copied.ok()) {
    ctx.log.LogLine("[" + source + "] ---> \"BT.mdb\"");
  } else {
    ctx.log.LogLine("[" + source + "] - не удалось скопировать файл, ошибка = " +
                    std::to_string(copied.system_error()));
  }
}

void CopyProxies(ProductRun& run) {
  Files& files = run.ctx.platform.files;
  for (const ProxyRow& row : kProxies) {
    std::string folder;
    if (row.shared_folder != nullptr) {
      folder = run.Folder("C") + row.shared_folder;
      if (!files.FileExists(folder + "\\" + row.file)) folder.clear();
    }
    if (folder.empty()) folder = run.install_path() + row.install_folder;
    CopyIntoWorkspace(run.ctx, folder, "", kProxyTag, row.file, "");
  }
}

// The workplace of the production-planning edition when its settings file
// is there, else the plain one.
std::string ChooseTechArmFolder(CollectContext& ctx, const std::string& install) {
  const std::string planning = install + "Client\\АРМ Технолога ПП";
  if (ctx.platform.files.FileExists(planning + "\\TechARM.ini")) return planning;
  return install + "Client\\АРМ технолога";
}

void CopyIntegratorSettingsAndLog(CollectContext& ctx, const std::string& install) {
  const std::string integrator = install + "Client\\Integrator";
  CopyIntoWorkspace(ctx, integrator, "", "", "BrakwellIntegrator.ini", "");
  const std::string log_path =
      ResolveIntegratorLogPath(ctx, ctx.WorkspaceFile("BrakwellIntegrator.ini"), integrator);
  // The path names the file itself: the tag alone is the output name.
  CopyIntoWorkspace(ctx, log_path, "", "BrakwellIntegrator.log", "", "");
}

}  // namespace

std::string ResolveIntegratorLogPath(CollectContext& ctx, const std::string& copy_path,
                                     const std::string& base_folder) {
  EventLog& log = ctx.log;
  if (!ctx.platform.files.FileExists(copy_path)) {
    log.LogLine(
        "Не могу загрузить параметр: \"LogFileName\" из \"BrakwellIntegrator.ini\", файл во "
        "временном каталоге не найден");
    return "";
  }
  const std::string value =
      ctx.platform.profile.ReadString(copy_path, "CommonOptions", "LogFileName", "");
  log.LogLine("Загружен параметр: \"LogFileName\" из \"BrakwellIntegrator.ini\" = " + value);

  const bool has_percent = value.find('%') != std::string::npos;
  const bool has_colon = value.find(':') != std::string::npos;
  std::string path;
  std::string how;
  if (has_percent) {
    path = ctx.platform.files.ExpandEnvironmentStrings(value);
    how = "Параметр c \"%\"";  // the c is the Latin letter, as the log has always had it
  } else if (has_colon) {
    path = value;
    how = "Параметр без \"%\", но с \":\"";
  } else {
    path = base_folder + "\\" + value;
    how = "Параметр без \"%\" и без \":\"";
  }
  log.LogLine(how +
              " - \"LogFileName\" из \"brakwellIntegrator.ini\" после преобразования = " + path);
  return path;
}

void CollectBrakwell(CollectContext& ctx) {
  EventLog& log = ctx.log;
  ProductRun run(ctx, kBrakwell);
  const std::string common = ReadBrakwellValue(ctx, "CommonPath");
  const std::string install = ReadBrakwellValue(ctx, "Path");
  const std::string service_pack = ReadBrakwellValue(ctx, "SP");
  run.folders["C"] = common;
  run.install_path() = install;

  if (!service_pack.empty()) {
    log.LogLine("\r[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Brakwell]");
    log.LogLine("SP = " + service_pack);
  }
  log.LogLine("CommonPath = " + common);
  if (!install.empty()) log.LogLine("Path = " + install + " (установлен БРАКВЕЛ)");

  Copy(run, kChangeTemplates);

  LogBlue(ctx, "\rНастройки БРАКВЕЛ-Технолога:");
  Copy(run, kTechnologistSettings);
  LogBlue(ctx, "\rBT.mdb:");
  CopyTechnologistDatabase(ctx, common);
  DumpAccessList(ctx, common + "\\Settings\\BT\\BT.mdb", "BT.mdb");
  DumpAccessList(ctx, common + "\\Settings\\BT", "BT");
  ListFolderToCsv(ctx, common + "\\Settings\\BT", "Brakwell_BT_Settings");

  LogBlue(ctx, "\rНастройки АРМ Технолога:");
  Copy(run, kWorkplaceSettings);

  // The run calls this collector only with the PLM setting on.
  if (ctx.settings.Get(Option::kBrakwell)) {
    if (install.empty()) {
      log.LogLine(AbsenceLine("Brakwell"));
    } else {
      Inventory(run, kPluginStore);
      for (const ExportRow& row : kExports) ExportStep(ctx, row);
      Inventory(run, ctx.settings.Get(Option::kZelvantSharedCod)
                         ? std::span<const InventoryItem>(kShortInventory)
                         : std::span<const InventoryItem>(kFullInventory));
    }
  }

  CopyIntegratorSettingsAndLog(ctx, install);
  CopyProxies(run);
  Copy(run, kModuleSettings);
  Copy(run, kLogs);
  run.folders[kTechArmFolder] = ChooseTechArmFolder(ctx, install);
  Copy(run, kModuleSettingsContinued);
  Copy(run, kSharedChangeTemplate);
  Copy(run, kUserSettings);

  const std::string workflow =
      ReadRegistryString(ctx.platform, log, RegRoot::kCurrentUser, "SOFTWARE\\Zelvant\\Brakwell",
                         "WorkFlow", "Version");
  if (!workflow.empty()) log.LogLine("WorkFlow: [" + workflow + "]");
  log.LogLine(" ");
}

}  // namespace kv
