#include "collect/products/materials.h"

#include <iterator>
#include <memory>

#include "collect/products/product_pattern.h"
#include "collect/system/software_sections.h"
#include "engine/primitives.h"
#include "formats/registry_read.h"
#include "platform/error.h"

namespace kv {

const char kMaterialsReport[] = "(Materials)Set.txt";

namespace {

// The materials server's class.
constexpr char kServerClass[] = "{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}";

// ---- What is copied --------------------------------------------------------

// The server class's application entry.
constexpr ExportRow kAppIdExport = {
    RegRoot::kLocalMachine, "SOFTWARE\\Classes\\AppID\\{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}",
    "(REG)7C2E91A4.txt"};

// The service's branch is exported by reg itself, as UTF-16 text.
constexpr char kServiceKey[] =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\srvResourceDispatcher";
constexpr char kServiceExport[] = "RDService.txt";
constexpr char kServiceExportPrefix[] = "(REG)";

constexpr CopyRow kUserCopies[] = {
    {"A", "\\Zelvant\\MATERIALS", "config.xml", "(Materials)", CopyHow::kWorkspace, "", false},
};

// The library: present once its key names a version.
constexpr ExportRow kLibraryExports[] = {
    {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\MaterialsLib", "(REG)MaterialsLib.txt"},
};
constexpr InventoryItem kLibraryInventories[] = {{"P", "", "MaterialsLib"}};
const ProductDecl kLibrary = {
    .key = "MaterialsLib",
    .present_by_version = true,
    .exports = kLibraryExports,
    .inventories = kLibraryInventories,
    .close_with_blank = false,
};

// The corporate reference, once its folder is known.
constexpr char kReferenceKey[] = "Materials";
constexpr ExportRow kReferenceExport = {RegRoot::kLocalMachine, "SOFTWARE\\Zelvant\\Materials",
                                        "(REG)Materials.txt"};
constexpr InventoryItem kReferenceInventory = {"P", "", "Materials"};
constexpr CopyRow kReferenceCopies[] = {
    {"P", "\\Administrator\\RDService", "RDService.ini", "(Materials)"},
    {"P", "\\Utils", "SetDCOM.log", "(Materials)"},
};

// Copied whatever the setting.
constexpr CopyRow kAdministratorCopies[] = {
    {"D", "\\Zelvant\\Administrator", "Administrator.ini", "(AU)"},
    {"D", "\\Zelvant\\Administrator", "ConnectionConfig.ini", "(AU)"},
};

const ProductDecl kMaterials = {.key = kReferenceKey, .setting = Option::kMiS};

// ---- The report --------------------------------------------------------------

// The in-process libraries, in report order.
struct Library {
  const char* class_id;
  const char* file;
};
constexpr Library kLibraries[] = {
    {"{5D84C0E2-61B7-4F39-9A0E-C37B18D52F06}", "ServersConnections.dll"},
    {"{9E1A7B63-D4C2-4058-B6F1-2A8C905E7D3B}", "BOSimple.dll"},
};
constexpr char kServerFile[] = "Materials.exe";

// The connection status lines; a status above the last code names its
// number; 3 and negative ones give no line.
struct StatusLine {
  int32_t status;
  const char* line;
};
constexpr StatusLine kStatusLines[] = {
    {0, "Подключение успешно (Ошибок не обнаружено)"},
    {1, "Ошибка подключения к базе данных материалов"},
    {2, "Ошибка подключения к базе данных единиц измерения"},
    {4, "Ошибка подключения к диспетчеру доступа"},
};
constexpr int32_t kLastStatusCode = 4;
constexpr char kOtherStatusLine[] = "Ошибка подключения. Код= ";
constexpr char kCannotInitialise[] = "\nНе могу инициализировать Материалы и Сортаменты";

// The launch settings of the server's application entry, in report order:
// a string value and its line's title, or the remote server with its
// default, or the authentication level.
struct LaunchSetting {
  const char* value;
  const char* title;
  const char* when_empty;  // nullptr: no line when the value is empty
};
constexpr LaunchSetting kLaunchSettings[] = {
    {"RunAs", "Запускающий пользователь: ", nullptr},
    {"ActivateAtStorage",
     "Размещение. Запустить приложение на компьютере, где находятся данные: ", nullptr},
    {"RemoteServerName",
     "Размещение. Запускать приложение на указанном компьютере. (Удаленный компьютер): ",
     "(LOCAL)"},
    {"LocalService", "Размещение. Запустить приложение на данном компьютере: ", nullptr},
};
constexpr char kAuthenticationValue[] = "AuthenticationLevel";
constexpr char kAuthenticationTitle[] = "Уровень проверки подлинности: ";
constexpr char kAuthenticationMissing[] = "[не найден]";

// GetLongPathName's buffer, in characters.
constexpr size_t kLongPathBuffer = 256;

std::string ClassKey(const std::string& class_id) { return "CLSID\\" + class_id; }

std::string MissingRegistrationLine(const std::string& class_id, const std::string& server,
                                    const std::string& file) {
  return "Не найден путь в реестре [HKEY_CLASSES_ROOT\\CLSID\\" + class_id + "\\" + server +
         "] до файла " + file;
}

std::string MissingFileLine(const std::string& file, const std::string& path) {
  return "Файл " + file + " не найден в: " + path;
}

// The default value of the class's server subkey: the registered file.
std::string RegisteredFile(CollectContext& ctx, const std::string& class_id,
                           const std::string& server) {
  return ReadRegistryString(ctx.platform, ctx.log, RegRoot::kClassesRoot, ClassKey(class_id),
                            server, "");
}

// The file line labelled with the file's name, then its long path.
void AddFileLines(CollectContext& ctx, TextList& report, const std::string& file,
                  const std::string& path) {
  report.Add(FileLine(ctx.platform, file + ": ", path, FileLineVersion::kText));
  report.Add(LongPathOrEmpty(ctx.platform, path));
}

void AddLibrary(CollectContext& ctx, TextList& report, const Library& library) {
  const std::string path = RegisteredFile(ctx, library.class_id, "InprocServer32");
  if (path.empty()) {
    report.Add(MissingRegistrationLine(library.class_id, "InprocServer32", library.file));
  } else if (ctx.platform.files.FileExists(path)) {
    AddFileLines(ctx, report, library.file, path);
  } else {
    report.Add(MissingFileLine(library.file, path));
  }
  report.Add(" ");
}

std::string AuthenticationLine(CollectContext& ctx) {
  std::unique_ptr<RegistryKey> key =
      OpenReportKey(ctx.platform, RegRoot::kClassesRoot, std::string("AppID\\") + kServerClass);
  const std::optional<uint32_t> level = ReadDwordValue(key.get(), kAuthenticationValue);
  if (!level) return std::string(kAuthenticationTitle) + kAuthenticationMissing;
  const bool named = *level < std::size(kAuthenticationLevelNames);
  return std::string(kAuthenticationTitle) + (named ? kAuthenticationLevelNames[*level] : "");
}

// The server's part of the report. False when its registration is missing,
// which ends the report.
bool AddServer(CollectContext& ctx, TextList& report) {
  const std::string path = RegisteredFile(ctx, kServerClass, "LocalServer32");
  if (path.empty()) {
    report.Add(MissingRegistrationLine(kServerClass, "LocalServer32", kServerFile));
    return false;
  }
  report.Add(std::string(kServerFile) + ": ");
  if (ctx.platform.files.FileExists(path)) {
    AddFileLines(ctx, report, kServerFile, path);
    if (std::optional<std::string> line = MaterialsConnectionLine(ctx.platform)) {
      report.Add(std::move(*line));
    }
  } else {
    report.Add(MissingFileLine(kServerFile, path));
  }
  for (const LaunchSetting& setting : kLaunchSettings) {
    const std::string value =
        ReadRegistryString(ctx.platform, ctx.log, RegRoot::kClassesRoot,
                           std::string("AppID\\") + kServerClass, "", setting.value);
    if (!value.empty()) {
      report.Add(setting.title + value);
    } else if (setting.when_empty != nullptr) {
      report.Add(std::string(setting.title) + setting.when_empty);
    }
  }
  report.Add(AuthenticationLine(ctx));
  return true;
}

void WriteReport(CollectContext& ctx) {
  TextList& report = ctx.scratch_buffer;
  report.Clear();
  for (const Library& library : kLibraries) AddLibrary(ctx, report, library);
  AddServer(ctx, report);
  const std::string path = ctx.WorkspaceFile(kMaterialsReport);
  const Status saved = report.SaveToFile(ctx.platform.files, ctx.platform.codepages, path);
  report.Clear();
  if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
}

// ---- The collector's steps -----------------------------------------------------

// reg writes the service's branch into the workspace by itself; what it has
// written after the wait is rewritten as "(REG)RDService.txt". A file reg
// writes later stays under its plain name.
void ExportService(CollectContext& ctx) {
  Files& files = ctx.platform.files;
  const std::string plain = ctx.WorkspaceFile(kServiceExport);
  (void)ctx.platform.processes.StartHidden(std::string("reg export \"") + kServiceKey + "\" \"" +
                                           plain + "\"");
  ctx.platform.processes.Sleep(kServiceExportWaitMs);
  if (!files.FileExists(plain)) {
    ctx.log.LogLine(std::string("[-] ") + kServiceExportPrefix + kServiceExport);
    return;
  }
  CopyUnicodeIntoWorkspace(ctx, files.TempPath() + "KV_Temp\\", kServiceExportPrefix,
                           kServiceExport);
  // The copy above removes the plain file already when it can.
  if (files.FileExists(plain)) (void)files.DeleteFile(plain);
}

// The corporate reference's folder: InstallPath of the version its key
// names, or, without a version, of the first subkey that has one.
std::string ReferenceFolder(CollectContext& ctx, const std::string& version) {
  if (!version.empty()) return ReadVersionValue(ctx, kReferenceKey, version, "InstallPath");
  const std::string found =
      FindSubkeyWithValue(ctx.platform, ctx.log, RegRoot::kLocalMachine,
                          std::string(kVendorKeyPath) + "\\" + kReferenceKey, "InstallPath");
  if (found.empty()) return "";
  return ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine, found, "",
                            "InstallPath");
}

void CollectWithSetting(CollectContext& ctx, ProductRun& run) {
  ExportStep(ctx, kAppIdExport);
  ExportService(ctx);
  for (const CopyRow& row : kUserCopies) CopyStep(run, row);
  RunProductPattern(ctx, kLibrary);

  run.version =
      ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine,
                         std::string(kVendorKeyPath) + "\\" + kReferenceKey, "", "CurrentVersion");
  run.install_path() = ReferenceFolder(ctx, run.version);
  if (run.install_path().empty()) return;
  ExportStep(ctx, kReferenceExport);
  InventoryStep(run, kReferenceInventory);
  for (const CopyRow& row : kReferenceCopies) CopyStep(run, row);
}

}  // namespace

const ComStatusMethod kMaterialsStatusMethod = {
    kServerClass, "{E3B09C48-7A1D-4E65-93F2-5C86D04B1A79}",
    19,  // after the 3 IUnknown and 4 IDispatch methods and 12 of its own
};

std::optional<std::string> MaterialsConnectionLine(Platform& platform) {
  int32_t status = 0;
  const Status called = platform.materials_server.CallStatusMethod(kMaterialsStatusMethod, &status);
  if (!called.ok()) return called.message() + kCannotInitialise;
  for (const StatusLine& line : kStatusLines) {
    if (line.status == status) return line.line;
  }
  if (status > kLastStatusCode) return kOtherStatusLine + std::to_string(status);
  return std::nullopt;
}

std::string LongPathOrEmpty(Platform& platform, const std::string& path) {
  std::string long_path;
  if (!platform.files.LongPathName(path, &long_path).ok()) return "";
  // The program's texts are ANSI: the buffer holds one byte per character.
  const std::string ansi =
      platform.codepages.FromUtf8(long_path, platform.codepages.AnsiCodePage());
  return ansi.size() < kLongPathBuffer ? long_path : "";
}

void CollectMaterials(CollectContext& ctx) {
  ProductRun run(ctx, kMaterials);
  if (ctx.settings.Get(Option::kMiS)) {
    CollectWithSetting(ctx, run);
  } else {
    ctx.log.LogLine(" \r[X] Materials");
  }
  for (const CopyRow& row : kAdministratorCopies) CopyStep(run, row);
  WriteReport(ctx);
}

}  // namespace kv
