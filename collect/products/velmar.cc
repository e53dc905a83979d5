#include "collect/products/velmar.h"

#include "collect/products/product_pattern.h"
#include "collect/system/software_sections.h"
#include "engine/primitives.h"
#include "formats/file_inventory.h"
#include "formats/registry_read.h"

namespace kv {
namespace {

constexpr char kStars[] = "*********************";
constexpr char kVelmarKey[] = "VELMAR-3D";
constexpr char kVelmarBranch[] = "SOFTWARE\\Zelvant\\VELMAR-3D";
constexpr char kAppPaths[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr char kVelmarExe[] = "Bin\\VELMAR.Exe";
constexpr char kHomeExe[] = "Bin\\vHome.Exe";
constexpr char kComServerKey[] = "CLSID\\{2F6D8E17-B935-4C0A-8E74-D1F0A6C3925E}\\LocalServer32";

// The branches of the family, exported through both registry views.
struct Branch {
  const char* key;  // under SOFTWARE\Zelvant
  const char* file32;
  const char* file64;
};
constexpr Branch kBranches[] = {
    {"VELMAR-3D", "(REG)HKLM_VELMAR-3D_.txt", "(REG)(64)HKLM_VELMAR-3D_.txt"},
    {"VELMAR-3D HOME", "(REG)HKLM_VELMAR-3D_HOME_.txt", "(REG)(64)HKLM_VELMAR-3D_HOME_.txt"},
    {"Velmar", "(REG)HKLM_Velmar.txt", "(REG)(64)HKLM_Velmar.txt"},
    {"VELMAR-3D LT", "(REG)HKLM_VELMAR-3D_LT.txt", "(REG)(64)HKLM_VELMAR-3D_LT.txt"},
    {"VELMAR LT", "(REG)HKLM_VELMAR_LT.txt", "(REG)(64)HKLM_VELMAR_LT.txt"},
    {"VELMAR-3D SE", "(REG)HKLM_VELMAR-3D_SE.txt", "(REG)(64)HKLM_VELMAR-3D_SE.txt"},
    {"VELMAR Viewer", "(REG)HKLM_VELMAR_Viewer.txt", "(REG)(64)HKLM_VELMAR_Viewer.txt"},
    {"VELMAR-3D Viewer", "(REG)HKLM_VELMAR-3D_Viewer.txt", "(REG)(64)HKLM_VELMAR-3D_Viewer.txt"},
    {"VELMAR-SPDS", "(REG)HKLM_VELMAR-SPDS.txt", "(REG)(64)HKLM_VELMAR-SPDS.txt"},
    {"Classifier", "(REG)HKLM_Classifier.txt", "(REG)(64)HKLM_Classifier.txt"},
};

// The per-user keys of the electrical add-on's editions, each with the
// path of its library file in the subkey ve.
constexpr const char* kElectricKeys[] = {
    "Software\\Zelvant\\ВЕЛМАР-Электрик\\13.0",
    "Software\\Zelvant\\ВЕЛМАР-Электрик Express\\13.0",
    "Software\\Zelvant\\ВЕЛМАР-Электрик Pro\\11.0",
};
constexpr char kElectricLibraryValue[] = "Путь к файлу библиотеки";

void LogInBlue(CollectContext& ctx, const std::string& text) {
  const LogColor before = ctx.log.color();
  ctx.log.SetColor(LogColor::kBlue);
  ctx.log.LogLine(text);
  ctx.log.SetColor(before);
}

std::string ReadString(CollectContext& ctx, RegRoot root, const std::string& key,
                       const std::string& value) {
  return ReadRegistryString(ctx.platform, ctx.log, root, key, "", value);
}

// Replaces every occurrence of from in text.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A file line of the add-on: the file's path, size, date and version.
void LogFileLine(CollectContext& ctx, const std::string& path) {
  ctx.log.LogLine(FileLine(ctx.platform, "", path, FileLineVersion::kOrZeros));
}

// The folders of an installation at P: its library and system folders,
// by default P + "Libs" and P + "Sys", as its settings file may redirect
// them.
struct CadFolders {
  std::string libs;
  std::string sys;
};

// Debug lines of the folders: the first set before the settings file is
// read ("<who> - puti: "), the second after the inventories
// ("<who>2 - puti+Bin: ").
void TraceFolders(CollectContext& ctx, const std::string& who, bool second,
                  const std::string& install, const CadFolders& f) {
  if (!ctx.log.debug_mode()) return;
  const std::string head = "Путь " + who + (second ? "2" : "");
  ctx.log.LogLine(head + (second ? " - puti+Bin: " + install + "Bin" : " - puti: " + install));
  ctx.log.LogLine(head + " - vLibs: " + f.libs);
  ctx.log.LogLine(head + " - vSys: " + f.sys);
}

void ResolveFolders(CollectContext& ctx, const std::string& copy_name, const std::string& install,
                    CadFolders* f) {
  const std::string copy = ctx.WorkspaceFile(copy_name);
  ResolveIniDirectory(ctx, copy, "Libs", install, &f->libs);
  ResolveIniDirectory(ctx, copy, "Sys", install, &f->sys);
}

// ---- The full product ------------------------------------------------------

// Step 6.3 of the full product: settings files, folders and inventories.
void CollectVelmarFiles(CollectContext& ctx, const std::string& install) {
  CadFolders f{install + "Libs", install + "Sys"};
  TraceFolders(ctx, "VELMAR", false, install, f);
  std::string source;
  CopyFromRegistryFolder(ctx, RegRoot::kLocalMachine, "", "", "", install, "\\bin\\", "VELMAR.ini",
                         "VELMAR", &source);
  CopyFromRegistryFolder(ctx, RegRoot::kLocalMachine, "", "", "", install, "\\bin\\", "vHome.ini",
                         "VELMAR", &source);
  if (ctx.platform.files.FileExists(ctx.WorkspaceFile("(VELMAR)VELMAR.ini"))) {
    ResolveFolders(ctx, "(VELMAR)VELMAR.ini", install, &f);
  } else if (ctx.platform.files.FileExists(ctx.WorkspaceFile("(VELMAR)vHome.ini"))) {
    ResolveFolders(ctx, "(VELMAR)vHome.ini", install, &f);
  }
  ListFolderToCsv(ctx, install + "Bin", "VELMAR_Bin");
  ListFolderToCsv(ctx, f.sys, "VELMAR_sys");
  TraceFolders(ctx, "VELMAR", true, install, f);
  if (ctx.settings.Get(Option::kLibs)) ListFolderToCsv(ctx, f.libs, "VELMAR_Libs");
}

void CollectEDrawings(CollectContext& ctx) {
  const std::string path = ReadString(
      ctx, RegRoot::kLocalMachine, std::string(kVelmarBranch) + "\\Converters\\eDrawings", "Path");
  if (path.empty()) return;
  ctx.log.LogLine(" ");
  LogInBlue(ctx, "eDrawings:");
  ctx.log.LogLine(path);
  ctx.log.LogLine("Версия файла: " + FileVersionOrZeros(ctx.platform, path));
}

void LogComRegistration(CollectContext& ctx) {
  ctx.log.LogLine(" ");
  const std::string server = ReadString(ctx, RegRoot::kClassesRoot, kComServerKey, "");
  if (!server.empty()) {
    ctx.log.LogLine("ВЕЛМАР-3D зарегистрирован (velmar.exe -register): " + server);
  } else {
    ctx.log.LogLine("ВЕЛМАР-3D незарегистрирован");
  }
}

void CollectElectric(CollectContext& ctx) {
  Files& files = ctx.platform.files;
  const std::string system = files.GetEnvironmentVariable("windir") + "\\system32\\";
  const std::string data_exchange = system + "VE_DataExch.dll";
  if (!files.FileExists(data_exchange)) return;
  LogProductHeading(ctx, "ВЕЛМАР-Электрик");
  const std::string integrator = system + "VE_Integrator.dll";
  if (files.FileExists(integrator)) LogFileLine(ctx, integrator);
  LogFileLine(ctx, data_exchange);
  for (const char* key : kElectricKeys) {
    const std::string library = ReadRegistryString(ctx.platform, ctx.log, RegRoot::kCurrentUser,
                                                   key, "ve", kElectricLibraryValue);
    if (!library.empty() && files.FileExists(library)) LogFileLine(ctx, library);
  }
}

// ---- The editions ------------------------------------------------------------

// What differs between the Home and the Viewer edition.
struct Edition {
  const char* tag;  // access list and settings copy
  const char* libs_tag;
  const char* trace;  // the name in the debug lines; nullptr: none
};

ProductHooks EditionHooks(const Edition& e, CadFolders& f) {
  ProductHooks hooks;
  hooks.access_list = [&e, &f](ProductRun& run) {
    const std::string& install = run.install_path();
    f = CadFolders{install + "Libs", install + "Sys"};
    run.folders["S"] = f.sys;
    if (e.trace != nullptr) TraceFolders(run.ctx, e.trace, false, install, f);
  };
  hooks.copies = [&e, &f](ProductRun& run) {
    const std::string copy = std::string("(") + e.tag + ")" + run.spec.copies.front().file;
    if (run.ctx.platform.files.FileExists(run.ctx.WorkspaceFile(copy))) {
      ResolveFolders(run.ctx, copy, run.install_path(), &f);
      run.folders["S"] = f.sys;
    }
  };
  hooks.inventories = [&e, &f](ProductRun& run) {
    if (e.trace != nullptr) TraceFolders(run.ctx, e.trace, true, run.install_path(), f);
    run.folders["L"] = f.libs;
    InventoryStep(run, InventoryItem{"L", "", e.libs_tag, InventoryMode::kFull, Option::kLibs});
  };
  return hooks;
}

constexpr Edition kHome = {"VELMAR_Home", "VELMAR_Home_Libs", "VELMAR HOME"};
constexpr CopyRow kHomeCopies[] = {
    {"P", "\\bin\\", "vHome.ini", "VELMAR_Home", CopyHow::kRegistryFolder},
};
constexpr ExportRow kHomeExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\VELMAR-3D Home", "(REG)VELMAR_Home.txt"},
};
constexpr InventoryItem kHomeInventories[] = {
    {"P", "Bin", "VELMAR_Home_Bin"},
    {"S", "", "VELMAR_Home_sys"},
};
const ProductSpec kHomeSpec = {
    .key = "VELMAR-3D HOME",
    .setting = Option::kVelmar,
    .absent_name = "VELMAR Home",
    .heading = "VELMAR-3D V{version} Home",
    .access_tag = "VELMAR_Home",
    .copies = kHomeCopies,
    .exports = kHomeExports,
    .inventories = kHomeInventories,
};

constexpr Edition kViewer = {"VELMAR_Viewer", "VELMAR_Viewer_Libs", nullptr};
constexpr CopyRow kViewerCopies[] = {
    {"P", "\\bin\\", "vViewer.ini", "VELMAR_Viewer", CopyHow::kRegistryFolder},
};
constexpr ExportRow kViewerExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\VELMAR-3D Viewer", "(REG)VELMAR_Viewer.txt"},
};
constexpr InventoryItem kViewerInventories[] = {
    {"P", "Bin", "VELMAR_Viewer_Bin"},
    {"S", "", "VELMAR_Viewer_sys"},
};
const ProductSpec kViewerSpec = {
    .key = "VELMAR-3D Viewer",
    .setting = Option::kVelmar,
    .absent_name = "VELMAR Viewer",
    .heading = "VELMAR-3D V{version} Viewer",
    .access_tag = "VELMAR_Viewer",
    .copies = kViewerCopies,
    .exports = kViewerExports,
    .inventories = kViewerInventories,
};

void CollectEdition(CollectContext& ctx, const ProductSpec& spec, const Edition& edition) {
  CadFolders folders;
  RunProductPattern(ctx, spec, EditionHooks(edition, folders));
}

}  // namespace

void ResolveIniDirectory(CollectContext& ctx, const std::string& copy_path,
                         const std::string& entry, const std::string& install_path,
                         std::string* folder) {
  const std::string value = ctx.platform.profile.ReadString(copy_path, "Directories", entry, "");
  ctx.log.LogLine("Загружен параметр: \"" + entry + "\" из \"velmar.ini\" = " + value);
  if (value.find("..\\") == std::string::npos) return;
  *folder = ReplaceAll(value, "..\\", install_path);
  ctx.log.LogLine("Параметр: \"" + entry +
                  "\" из \"velmar.ini\" после преобразования = " + *folder);
}

void ToolButton2Click(CollectContext& ctx) {
  ctx.log.LogLine(" ");
  LogInBlue(ctx, "Ветки реестра ВЕЛМАР:");
  for (const Branch& b : kBranches) {
    const std::string key = std::string(kVendorKeyPath) + "\\" + b.key;
    ExportStep(ctx, ExportRow{RegRoot::kLocalMachine, key.c_str(), b.file32});
  }
  // Written also on 32-bit Windows, where the export writes no file.
  for (const Branch& b : kBranches) {
    const std::string key = std::string(kVendorKeyPath) + "\\" + b.key;
    ExportStep(ctx, ExportRow{RegRoot::kLocalMachine, key.c_str(), b.file64, true});
  }

  const ProductLocation location = LocateProduct(ctx, kVelmarKey);
  std::string install = location.install_path;
  if (!install.empty()) {
    ExportStep(ctx, ExportRow{RegRoot::kLocalMachine, kVelmarBranch, "(REG)VELMAR.txt"});
  } else {
    // A CAD installation registered in the 64-bit view only is found
    // through the App Paths of its executables, whose Path is its Bin
    // folder.
    install =
        ReadString(ctx, RegRoot::kLocalMachine, std::string(kAppPaths) + "VELMAR.Exe", "Path");
    if (install.empty()) {
      install =
          ReadString(ctx, RegRoot::kLocalMachine, std::string(kAppPaths) + "vHome.Exe", "Path");
    }
    if (const size_t bin = install.find("\\Bin"); bin != std::string::npos) install.erase(bin, 4);
    ExportStep(ctx, ExportRow{RegRoot::kLocalMachine, kVelmarBranch, "(REG)VELMAR.txt", true});
  }

  Files& files = ctx.platform.files;
  const bool full = files.FileExists(install + kVelmarExe);
  if (full || files.FileExists(install + kHomeExe)) {
    const std::string heading = "VELMAR-3D V" + location.version;
    if (full) {
      LogProductHeading(ctx, heading);
    } else {
      // Only the Home executable: the heading has always ended in a full
      // stop after the asterisks.
      ctx.log.LogSection(kStars + (" " + heading + " Home ") + kStars + ".");
    }
    DumpAccessList(ctx, install, "VELMAR");
    if (ctx.settings.Get(Option::kVelmar)) {
      if (install.empty()) {
        ctx.log.LogLine(AbsenceLine("VELMAR"));
      } else {
        CollectVelmarFiles(ctx, install);
      }
    }
  }

  CollectEDrawings(ctx);
  LogComRegistration(ctx);
  CollectElectric(ctx);
}

void CollectVelmarHome(CollectContext& ctx) { CollectEdition(ctx, kHomeSpec, kHome); }

void CollectVelmarViewer(CollectContext& ctx) { CollectEdition(ctx, kViewerSpec, kViewer); }

}  // namespace kv
