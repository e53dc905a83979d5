#include "collect/products/velmar.h"

#include <span>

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

// The settings files and folders of an installation at P, the same for the
// full product and its editions: the settings files copied from P\bin, the
// first copy present redirecting the library and system folders; then the
// inventories of P + "Bin", the system folder and, with the library setting
// on, the library folder.
struct CadFiles {
  const char* tag;  // "(" tag ")" the copies, tag + "_Bin", "_sys", "_Libs" the inventories
  std::span<const char* const> settings_files;
  const char* trace;  // the name in the debug lines; nullptr: none
};

// The default folders, the copies and the folders the first copy present
// names.
CadFolders CopyCadSettings(CollectContext& ctx, const std::string& install, const CadFiles& cad) {
  CadFolders f{install + "Libs", install + "Sys"};
  if (cad.trace != nullptr) TraceFolders(ctx, cad.trace, false, install, f);
  std::string source;
  for (const char* file : cad.settings_files) {
    CopyFromRegistryFolder(ctx, RegRoot::kLocalMachine, "", "", "", install, "\\bin\\", file,
                           cad.tag, &source);
  }
  for (const char* file : cad.settings_files) {
    const std::string copy = ctx.WorkspaceFile(std::string("(") + cad.tag + ")" + file);
    if (!ctx.platform.files.FileExists(copy)) continue;
    ResolveIniDirectory(ctx, copy, "Libs", install, &f.libs);
    ResolveIniDirectory(ctx, copy, "Sys", install, &f.sys);
    break;
  }
  return f;
}

void ListCadFolders(CollectContext& ctx, const std::string& install, const CadFiles& cad,
                    const CadFolders& f) {
  const std::string tag = cad.tag;
  ListFolderToCsv(ctx, install + "Bin", tag + "_Bin");
  ListFolderToCsv(ctx, f.sys, tag + "_sys");
  if (cad.trace != nullptr) TraceFolders(ctx, cad.trace, true, install, f);
  if (ctx.settings.Get(Option::kLibs)) ListFolderToCsv(ctx, f.libs, tag + "_Libs");
}

// ---- The full product ------------------------------------------------------

constexpr const char* kVelmarSettings[] = {"VELMAR.ini", "vHome.ini"};
constexpr CadFiles kVelmarFiles = {"VELMAR", kVelmarSettings, "VELMAR"};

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

// An edition: the product pattern with the settings files and folders of
// its installation.
struct Edition {
  ProductDecl spec;
  CadFiles files;
};

void CollectEdition(CollectContext& ctx, const Edition& e) {
  CadFolders folders;
  ProductHooks hooks;
  hooks.access_list = [&e, &folders](ProductRun& run) {
    folders = CopyCadSettings(run.ctx, run.install_path(), e.files);
  };
  hooks.inventories = [&e, &folders](ProductRun& run) {
    ListCadFolders(run.ctx, run.install_path(), e.files, folders);
  };
  RunProductPattern(ctx, e.spec, hooks);
}

constexpr const char* kHomeSettings[] = {"vHome.ini"};
constexpr ExportRow kHomeExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\VELMAR-3D Home", "(REG)VELMAR_Home.txt"},
};
const Edition kHome = {
    .spec = {.key = "VELMAR-3D HOME",
             .setting = Option::kVelmar,
             .absent_name = "VELMAR Home",
             .heading = "VELMAR-3D V{version} Home",
             .access_tag = "VELMAR_Home",
             .exports = kHomeExports},
    .files = {"VELMAR_Home", kHomeSettings, "VELMAR HOME"},
};

constexpr const char* kViewerSettings[] = {"vViewer.ini"};
constexpr ExportRow kViewerExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\VELMAR-3D Viewer", "(REG)VELMAR_Viewer.txt"},
};
const Edition kViewer = {
    .spec = {.key = "VELMAR-3D Viewer",
             .setting = Option::kVelmar,
             .absent_name = "VELMAR Viewer",
             .heading = "VELMAR-3D V{version} Viewer",
             .access_tag = "VELMAR_Viewer",
             .exports = kViewerExports},
    .files = {"VELMAR_Viewer", kViewerSettings, nullptr},
};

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

void CollectVelmar(CollectContext& ctx) {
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
        const CadFolders folders = CopyCadSettings(ctx, install, kVelmarFiles);
        ListCadFolders(ctx, install, kVelmarFiles, folders);
      }
    }
  }

  CollectEDrawings(ctx);
  LogComRegistration(ctx);
  CollectElectric(ctx);
}

void CollectVelmarHome(CollectContext& ctx) { CollectEdition(ctx, kHome); }

void CollectVelmarViewer(CollectContext& ctx) { CollectEdition(ctx, kViewer); }

}  // namespace kv
