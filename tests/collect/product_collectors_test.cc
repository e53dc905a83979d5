// One conformance test over every product collector, driven by a table: for
// each collector, the product installed on a 64-bit and a 32-bit machine, the product missing, and
// its setting off. Every output name must be one the result catalogue shows, a present product must
// write exactly its outputs, a missing one its absence line and no product file, and with the
// setting off nothing but what its description says it writes regardless.
//
// Add a row per collector to ProductCases(), with an install function that
// puts the product on the machine with everything the collector copies.

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collect/default_collectors.h"
#include "engine/run_stages.h"
#include "settings/settings.h"
#include "tests/support/product_machine.h"
#include "viewer/catalogue.h"

namespace kv {
namespace {

using kvtest::MachineBuilder;
using kvtest::Software32;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

struct ProductCase {
  const char* name;  // the test's name
  CollectorId id;
  Option setting;
  // Installs the product on a machine of that kind.
  void (*install)(MachineBuilder& builder, bool is64);
  // The line a run logs when the product is missing; nullptr: none.
  const char* absence_line;
  // Written with the product present, on 32-bit and on 64-bit Windows.
  std::vector<std::string> outputs;
  // Written with the product present on 64-bit Windows only.
  std::vector<std::string> outputs_64;
  // Written on a 64-bit machine without the product.
  std::vector<std::string> without_product;
  // Written with the product present and the setting off.
  std::vector<std::string> setting_off;
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Windows finds workspace files without regard to letter case, and so does
// the viewer: names are compared so.
std::vector<std::string> Lowered(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(Lower(n));
  return out;
}

// Every inventory "(" tag ")Files.csv" comes with the access-list dump of
// its folder, "(cmd)(" tag ")cacls.txt", which the catalogue shows only for
// a product's main folder: the names written are the outputs and these.
std::vector<std::string> WithInventoryDumps(const std::vector<std::string>& outputs) {
  std::set<std::string> names;
  const std::string suffix = ")Files.csv";
  for (const std::string& name : outputs) {
    names.insert(Lower(name));
    if (name.size() > suffix.size() && name.front() == '(' &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.insert(Lower("(cmd)" + name.substr(0, name.size() - suffix.size()) + ")cacls.txt"));
    }
  }
  return {names.begin(), names.end()};
}

// ---- Pelgrin -------------------------------------------------------------

void InstallPelgrin(MachineBuilder& b, bool is64) {
  b.Registry(std::string(kvtest::kRegFileHeader) + Software32(is64, "Zelvant\\Pelgrin") +
             "\"CurrentVersion\"=\"7.2\"\r\n\r\n" + Software32(is64, "Zelvant\\Pelgrin\\7.2") +
             "\"InstallPath\"=\"C:\\\\Pelgrin\\\\\"\r\n"
             "\"IniFileName\"=\"C:\\\\ProgramData\\\\Pelgrin\\\\Pelgrin.ini\"\r\n");
  b.File("C:\\Pelgrin\\Pelgrin.exe", "MZ");
  b.File("C:\\ProgramData\\Pelgrin\\Pelgrin.ini", "[Main]\r\nServer=PDM01\r\n");
}

// ---- ВЕЛМАР-3D --------------------------------------------------------------

// A product key with CurrentVersion and InstallPath in its version subkey,
// as a 32-bit program sees it.
std::string ProductKey(bool is64, const std::string& key, const std::string& version,
                       const std::string& install_path) {
  return Software32(is64, "Zelvant\\" + key) + "\"CurrentVersion\"=\"" + version + "\"\r\n\r\n" +
         Software32(is64, "Zelvant\\" + key + "\\" + version) + "\"InstallPath\"=\"" +
         install_path + "\"\r\n\r\n";
}

// An installation of the CAD family at folder (a Windows path ending in a
// backslash) with its executable and settings files and a file in each of
// its Bin, Sys and Libs folders.
void CadFiles(MachineBuilder& b, const std::string& folder, const std::vector<std::string>& bin) {
  for (const std::string& name : bin) b.File(folder + "Bin\\" + name, "[Directories]\r\n");
  b.File(folder + "Sys\\graphic.cfg", "cfg");
  b.File(folder + "Libs\\Standard.lib", "lib");
}

void InstallVelmar(MachineBuilder& b, bool is64) {
  b.Registry(kvtest::kRegFileHeader + ProductKey(is64, "VELMAR-3D", "21", "C:\\\\CAD\\\\"));
  CadFiles(b, "C:\\CAD\\", {"VELMAR.Exe", "VELMAR.ini", "vHome.ini"});
}

void InstallVelmarHome(MachineBuilder& b, bool is64) {
  b.Registry(kvtest::kRegFileHeader +
             ProductKey(is64, "VELMAR-3D HOME", "20", "C:\\\\CAD Home\\\\"));
  CadFiles(b, "C:\\CAD Home\\", {"vHome.Exe", "vHome.ini"});
}

void InstallVelmarViewer(MachineBuilder& b, bool is64) {
  b.Registry(kvtest::kRegFileHeader +
             ProductKey(is64, "VELMAR-3D Viewer", "21", "C:\\\\CAD Viewer\\\\"));
  CadFiles(b, "C:\\CAD Viewer\\", {"vViewer.exe", "vViewer.ini"});
}

// The ten branches of the family the full product's collector exports in
// each view, whether or not the product is there.
std::vector<std::string> VelmarBranches(const std::string& prefix) {
  std::vector<std::string> names;
  for (const char* tail : {"HKLM_VELMAR-3D_.txt", "HKLM_VELMAR-3D_HOME_.txt", "HKLM_Velmar.txt",
                           "HKLM_VELMAR-3D_LT.txt", "HKLM_VELMAR_LT.txt", "HKLM_VELMAR-3D_SE.txt",
                           "HKLM_VELMAR_Viewer.txt", "HKLM_VELMAR-3D_Viewer.txt",
                           "HKLM_VELMAR-SPDS.txt", "HKLM_Classifier.txt"}) {
    names.push_back(prefix + tail);
  }
  return names;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> lists) {
  std::vector<std::string> out;
  for (const auto& list : lists) out.insert(out.end(), list.begin(), list.end());
  return out;
}

// ---- БРАКВЕЛ:PLM, its modules, COD and Zelvant Shared ---------------------

// Writes a small settings text at each path.
void Files(MachineBuilder& b, std::initializer_list<const char*> paths) {
  for (const char* path : paths) b.File(path, "[Main]\r\nKey=Value\r\n");
}

// The PLM product at C:\PLM\ with its shared-data folder C:\COD, every file
// of its copy tables in place (the proxies in the install folder only).
void InstallBrakwell(MachineBuilder& b, bool is64) {
  b.Registry(std::string(kvtest::kRegFileHeader) + Software32(is64, "Zelvant\\Brakwell") +
             "\"Path\"=\"C:\\\\PLM\\\\\"\r\n\"CommonPath\"=\"C:\\\\COD\"\r\n\"SP\"=\"1\"\r\n\r\n" +
             Software32(is64, "Zelvant\\Spelrin") +
             "\"Path\"=\"C:\\\\PLM\\\\Spelrin\\\\\"\r\n\r\n" +
             "[HKEY_CURRENT_USER\\SOFTWARE\\Zelvant\\Brakwell\\WorkFlow]\r\n"
             "\"Version\"=\"12.0.2\"\r\n");
  Files(b, {"C:\\COD\\Template.Chang\\changes.ini",
            "C:\\COD\\Template.Chang\\Changes.xml",
            "C:\\COD\\Template.Chang\\Template.Lyt\\BlankStyles.ini",
            "C:\\COD\\Settings\\BT\\BT.ini",
            "C:\\COD\\Settings\\BT\\BT.mdb",
            "C:\\COD\\Settings\\BrakwellOSNPlugin\\ExportTPService.ini",
            "C:\\COD\\Settings\\BrakwellOSNPlugin\\Settings.xml",
            "C:\\COD\\Settings\\АРХИВ\\Archive.ini",
            "C:\\COD\\Settings\\Effectivity\\Effectivity.ini",
            "C:\\COD\\Settings\\ARMTech\\ARMTech.ini",
            "C:\\COD\\Settings\\AltiumDesigner\\Mendrel\\mrCSV.ini",
            "C:\\COD\\Settings\\RequestPlugin\\RequestPlugin.ini",
            "C:\\COD\\Settings\\RequestPlanPlugin\\RequestPlanPlugin.ini",
            "C:\\ProgramData\\Zelvant\\Brakwell\\Archive.ini",
            "C:\\ProgramData\\Zelvant\\Brakwell\\PluginStore\\Plugin\\Plugin.dll",
            "C:\\ProgramData\\Zelvant\\Brakwell\\BWFAuditService\\Audit.log",
            "C:\\ProgramData\\Zelvant\\Brakwell\\BWFAuditService\\Monitoring.log",
            "C:\\ProgramData\\Zelvant\\Brakwell\\SettingUpCOMPlus.log",
            "C:\\ProgramData\\Zelvant\\Brakwell\\WFScriptLog.txt",
            "C:\\PLM\\Client\\Brakwell.ini",
            "C:\\PLM\\Client\\ClassifierESKD.ini",
            "C:\\PLM\\Client\\Модуль АРХИВ\\Archive.ini",
            "C:\\PLM\\Client\\АРМ технолога\\TechARM.ini",
            "C:\\PLM\\AppServer\\BrakwellAppServerMain.ini",
            "C:\\PLM\\AppServer\\BrakwellAppServerMain.log",
            "C:\\PLM\\Client\\Integrator\\Proxy_TL\\TL_PropTab.ini",
            "C:\\PLM\\Client\\Integrator\\Proxy_OSTRAND\\OstrandPropTab.ini",
            "C:\\PLM\\Client\\Integrator\\Proxy_VELMAR3DSPDS\\V3DSPDS_proxy.ini",
            "C:\\PLM\\Client\\Integrator\\Proxy_VELMAR3D\\V3DPropTab.ini",
            "C:\\PLM\\Client\\Integrator\\Proxy_WPCalc\\WPCalcPropTab.ini",
            "C:\\PLM\\Client\\Integrator\\Proxy_SolidWorks\\SWPropTab.ini",
            "C:\\PLM\\Client\\Integrator\\Proxy_CAM\\CAM_proxy.ini",
            "C:\\PLM\\Client\\Integrator\\Proxy_AutoCAD\\AutoCADPropTab.ini",
            "C:\\PLM\\Client\\Integrator\\Proxy_AD\\eCADPropTab.ini",
            "C:\\PLM\\Client\\Integrator\\integrator.log",
            "C:\\Users\\user\\AppData\\Local\\Temp\\PrintIT.log",
            "C:\\Users\\user\\AppData\\Local\\Temp\\Zelvant\\Brakwell\\Notification\\"
            "CMCBrakwellMailService.log",
            "C:\\Users\\user\\AppData\\Local\\Temp\\Zelvant\\Brakwell\\Notification\\"
            "AutoNotificationListner.log",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\BRAKWELL\\Brakwell.ini",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\Spelrin\\Division.ini",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\Spelrin\\SpelrinConf.ini",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\Spelrin\\config.xml"});
  b.File("C:\\PLM\\Client\\Integrator\\BrakwellIntegrator.ini",
         "[CommonOptions]\r\nLogFileName=integrator.log\r\n");
}

// What the PLM collector writes only with its setting on and the install
// folder known: the plug-in store, the two branches, the install folder.
const std::vector<std::string> kBrakwellInstallOutputs = {"(BrakwellPluginStore)Files.csv",
                                                          "(REG)Brakwell.txt", "(REG)Spelrin.txt",
                                                          "(Brakwell)Files.csv"};

// What it copies whatever the setting, except the notification listener's
// log, which the logs setting (switched off with the PLM setting) gates.
std::vector<std::string> BrakwellCopies(bool with_listener_log) {
  std::vector<std::string> names = {"(Brakwell)changes.Ini",
                                    "BlankStyles.ini",
                                    "BT.ini",
                                    "BT.mdb",
                                    "(cmd)(BT.mdb)cacls.txt",
                                    "(cmd)(BT)cacls.txt",
                                    "(Brakwell_BT_Settings)Files.csv",
                                    "(Brakwell)ExportTPService.ini",
                                    "(Brakwell)Settings.xml",
                                    "(COD)Archive.ini",
                                    "(AU)Archive.ini",
                                    "Changes.xml",
                                    "BrakwellIntegrator.ini",
                                    "BrakwellIntegrator.log",
                                    "(Brakwell)TL_PropTab.ini",
                                    "(Brakwell)OstrandPropTab.ini",
                                    "(Brakwell)V3DSPDS_proxy.ini",
                                    "(Brakwell)V3DPropTab.ini",
                                    "(Brakwell)WPCalcPropTab.ini",
                                    "(Brakwell)SWPropTab.ini",
                                    "(Brakwell)CAM_proxy.ini",
                                    "(Brakwell)AutoCADPropTab.ini",
                                    "(Brakwell)eCADPropTab.ini",
                                    "(Brakwell)Effectivity.ini",
                                    "(Brakwell)ARMTech.ini",
                                    "(Brakwell)mrCSV.ini",
                                    "(Brakwell)RequestPlugin.ini",
                                    "(Brakwell)RequestPlanPlugin.ini",
                                    "Brakwell.ini",
                                    "ClassifierESKD.ini",
                                    "(Brakwell)PrintIT.log",
                                    "(Brakwell)CMCBrakwellMailService.log",
                                    "(Brakwell)Audit.log",
                                    "(Brakwell)Monitoring.log",
                                    "(Brakwell)SettingUpCOMPlus.log",
                                    "(Brakwell)WFScriptLog.txt",
                                    "(Brakwell)Archive.ini",
                                    "(Brakwell)TechARM.ini",
                                    "(Brakwell)BrakwellAppServerMain.ini",
                                    "(Brakwell)BrakwellAppServerMain.log",
                                    "(Brakwell)Brakwell.ini",
                                    "(Spelrin)Division.ini",
                                    "(Spelrin)SpelrinConf.ini",
                                    "(Spelrin)config.xml"};
  if (with_listener_log) names.push_back("(Brakwell)AutoNotificationListner.log");
  return names;
}

// The knowledge base's five installer packages, each with its folder.
void InstallBrakwellKb(MachineBuilder& b, bool is64) {
  std::string reg = std::string(kvtest::kRegFileHeader) + Software32(is64, "Zelvant\\Karmel") +
                    "\"Server\"=\"KB01\"\r\n\r\n" +
                    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\bridged]\r\n"
                    "\"Start\"=dword:00000002\r\n\r\n";
  for (const char* package : {"BrakwellKB.msi", "DeploymentService.msi", "BPMAppServer.msi",
                              "BridgeClientSetup.msi", "BridgeServiceSetup.msi"}) {
    const std::string folder = std::string("C:\\KB\\") + package + "\\";
    reg += Software32(is64, std::string("Zelvant\\Setup\\") + package) + "\"path\"=\"C:\\\\KB\\\\" +
           package + "\\\\\"\r\n\r\n";
    b.File(folder + "setup.log", "done");
  }
  b.Registry(reg);
}

void InstallBrakwellPgsOrd(MachineBuilder& b, bool) {
  Files(b, {"C:\\Users\\user\\AppData\\Roaming\\Zelvant\\BrakwellPGS\\BrakwellPGS.ini",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\BrakwellORD\\BrakwellORD.ini"});
}

void InstallCod(MachineBuilder& b, bool is64) {
  b.Registry(std::string(kvtest::kRegFileHeader) + Software32(is64, "Zelvant\\Brakwell") +
             "\"CommonPath\"=\"C:\\\\COD\"\r\n\r\n" + Software32(is64, "Zelvant\\Complex") +
             "\"CODPath\"=\"C:\\\\COD\\\\Cache\"\r\n");
  Files(b, {"C:\\COD\\Crypt\\QCrypt.ini", "C:\\COD\\BrakwellCommon.ini",
            "C:\\COD\\Cache\\MasterCache.ini"});
}

void InstallZelvantShared(MachineBuilder& b, bool is64) {
  b.Registry(std::string(kvtest::kRegFileHeader) +
             Software32(is64, "Microsoft\\Windows\\CurrentVersion") +
             "\"CommonFilesDir\"=\"C:\\\\Common Files\"\r\n");
  Files(b, {"C:\\Common Files\\Zelvant Shared\\CMC\\CMC.ini"});
}

// ---- Mendrel, Quandor, Tarnel-Quill, the complex's installation logs -------

// The library at C:\Mendrel\ (its location in the 32-bit view), its vault
// C:\Vault with DataSets, every log of its table, the shared settings file
// and the add-in branch of the CAD product.
void InstallMendrel(MachineBuilder& b, bool is64) {
  b.Registry(std::string(kvtest::kRegFileHeader) + Software32(is64, "Zelvant\\Mendrel") +
             "\"Path\"=\"C:\\\\Mendrel\\\\\"\r\n\r\n" +
             Software32(is64, "Zelvant\\Mendrel\\Server\\Options") +
             "\"DATALINK\"=\"C:\\\\Vault\"\r\n\r\n" +
             Software32(is64, "Zelvant\\VELMAR-3D\\AddIns\\Mendrel") +
             "\"Load\"=dword:00000001\r\n\r\n" +
             "[HKEY_CURRENT_USER\\SOFTWARE\\Zelvant\\Mendrel]\r\n\"Language\"=\"RU\"\r\n");
  const std::string common =
      is64 ? "C:\\Program Files (x86)\\Common Files" : "C:\\Program Files\\Common Files";
  Files(b, {"C:\\Mendrel\\Clients\\mrClient.ini", "C:\\Mendrel\\Server\\MendrelServer.log",
            "C:\\Mendrel\\Server\\conv.log", "C:\\ProgramData\\Zelvant\\MENDREL\\MendrelServer.log",
            "C:\\ProgramData\\Zelvant\\MENDREL\\conv.log", "C:\\Vault\\DataSets\\MendrelBase.ini"});
  for (const char* log : {"MendrelClient.log", "MendrelServer.log", "CMCMendrel.log",
                          "mrIndexation.log", "mrclient_acad.log", "Import.log", "Files.log",
                          "Export.log", "mrclient_velmar.log", "conv.log"}) {
    b.File(std::string("C:\\Users\\user\\AppData\\Roaming\\Zelvant\\MENDREL\\") + log, "log\r\n");
  }
  b.File(common + "\\Zelvant Shared\\MENDREL\\MendrelCMC.ini", "[CMC]\r\nServer=PDM01\r\n");
}

const std::vector<std::string> kMendrelLogs = {"(Mendrel)(PF)MendrelServer.log",
                                               "(Mendrel)(PF)conv.log",
                                               "(Mendrel)(AU)MendrelServer.log",
                                               "(Mendrel)(AU)conv.log",
                                               "(Mendrel)MendrelClient.log",
                                               "(Mendrel)(AD)MendrelServer.log",
                                               "(Mendrel)CMCMendrel.log",
                                               "(Mendrel)mrIndexation.log",
                                               "(Mendrel)mrclient_acad.log",
                                               "(Mendrel)Import.log",
                                               "(Mendrel)Files.log",
                                               "(Mendrel)Export.log",
                                               "(Mendrel)mrclient_velmar.log",
                                               "(Mendrel)(AD)conv.log"};
const std::vector<std::string> kMendrel64 = {"(REG)(64)Mendrel.txt", "(REG)(64)HKCU_Mendrel.txt",
                                             "(REG)(64)V_Mendrel.txt"};

void InstallQuandor(MachineBuilder& b, bool is64) {
  b.Registry(std::string(kvtest::kRegFileHeader) + Software32(is64, "Zelvant\\Quandor") +
             "\"InstallPath\"=\"C:\\\\Quandor\\\\Bin\\\\\"\r\n\r\n" +
             Software32(is64, "Zelvant\\Complex") + "\"CODPath\"=\"C:\\\\COD\"\r\n");
  Files(b, {"C:\\Quandor\\Bin\\Quandor.exe.config", "C:\\Quandor\\Templates\\FullBase\\base.xml",
            "C:\\COD\\Quandor\\Configuration.xml",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\Quandor\\QuandorClient.Log",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\Quandor\\ClientConfiguration.xml",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\Quandor\\Libs\\QuandorMatVelmar.cfg"});
}

void InstallTarnelQuill(MachineBuilder& b, bool) {
  Files(b, {"C:\\Users\\user\\AppData\\Roaming\\Zelvant\\Tarnel-Quill\\Logs\\client.log",
            "C:\\ProgramData\\Zelvant\\Tarnel Server\\Logs\\server.log",
            "C:\\Windows\\Temp\\tarnel_setup.log"});
}

void InstallComplex(MachineBuilder& b, bool is64) {
  b.Registry(std::string(kvtest::kRegFileHeader) +
             Software32(is64,
                        "Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                        "КОМПЛЕКС РЕШЕНИЙ ЗЕЛВАНТ 2013") +
             "\"InstallLocation\"=\"C:\\\\Complex\"\r\n");
  Files(b, {"C:\\Complex\\Complex2013Install.log"});
}

// ---- Ostrand, Tabulor, the norming products, units of measurement, materials

// Ostrand 9.3 registered with Directory only, every file of its copy table
// in place and one CSV log in the temporary folder.
void InstallOstrand(MachineBuilder& b, bool is64) {
  b.Registry(std::string(kvtest::kRegFileHeader) + Software32(is64, "Zelvant\\Ostrand") +
             "\"CurrentVersion\"=\"9.3\"\r\n\r\n" + Software32(is64, "Zelvant\\Ostrand\\9.3") +
             "\"Directory\"=\"C:\\\\Ostrand\\\\\"\r\n\"ProductVersion\"=\"9.3.2\"\r\n");
  Files(b,
        {"C:\\Ostrand\\data\\Data.ini", "C:\\Ostrand\\data\\Integrity.ini",
         "C:\\Ostrand\\Charts2\\ReportManager.ini", "C:\\Ostrand\\Welding\\bin\\ChangeOperCode.ini",
         "C:\\Ostrand\\Welding\\bin\\LinkModule.ini", "C:\\Ostrand\\Welding\\bin\\MisID.ini",
         "C:\\Ostrand\\Welding\\bin\\ModuleVars.ini", "C:\\Ostrand\\Welding\\bin\\ModuleVars.xml",
         "C:\\Ostrand\\Welding\\bin\\SeamControl.ini"});
  for (const char* log : {"LogApp.log", "TBLogDebug.txt", "TBLogError.txt", "TechReferlog.txt",
                          "OstrandLog.xml", "TBLogError.xml", "Ostrand\\Logs\\day.csv"}) {
    b.File(std::string("C:\\Users\\user\\AppData\\Local\\Temp\\") + log, "log\r\n");
  }
}

// What Ostrand copies whether or not its setting is on.
const std::vector<std::string> kOstrandCopies = {
    "(Ostrand)Data.ini",           "(Ostrand)ReportManager.ini", "(Ostrand)Integrity.ini",
    "(Ostrand)ChangeOperCode.ini", "(Ostrand)LinkModule.ini",    "(Ostrand)MisID.ini",
    "(Ostrand)ModuleVars.ini",     "(Ostrand)ModuleVars.xml",    "(Ostrand)SeamControl.ini",
    "(Ostrand)LogApp.log",         "(Ostrand)TBLogDebug.txt",    "(Ostrand)TBLogError.txt",
    "(Ostrand)TechReferlog.txt",   "(Ostrand)OstrandLog.xml",    "(Ostrand)TBLogError.xml"};

void InstallTabulor(MachineBuilder& b, bool is64) {
  b.Registry(kvtest::kRegFileHeader + ProductKey(is64, "Tabulor", "4.1", "C:\\\\Tabulor\\\\"));
  b.File("C:\\Tabulor\\TechReference.exe", "MZ");
}

void InstallVeruDize(MachineBuilder& b, bool is64) {
  b.Registry(kvtest::kRegFileHeader + ProductKey(is64, "VeruDize", "2.3", "C:\\\\VeruDize\\\\"));
  b.File("C:\\VeruDize\\VeruDize.exe", "MZ");
}

void InstallVevAzuv(MachineBuilder& b, bool is64) {
  b.Registry(kvtest::kRegFileHeader + ProductKey(is64, "Vevazuv", "3.0", "C:\\\\VevAzuv\\\\"));
  Files(b, {"C:\\VevAzuv\\Tools\\Ostrand\\AV_Int.ini",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\VevAzuv\\Configurator.html",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\VevAzuv\\VevAzuv.cfg",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\VevAzuv\\VevAzuv.html",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\VevAzuv\\CalcEditor.html"});
}

void InstallMeasurement(MachineBuilder& b, bool is64) {
  b.Registry(kvtest::kRegFileHeader + ProductKey(is64, "Measurement", "2.4", "C:\\\\Units\\\\") +
             ProductKey(is64, "MeasurementLib", "2.4", "C:\\\\UnitsLib\\\\"));
  Files(b, {"C:\\Units\\Units.ini", "C:\\UnitsLib\\Lib.ini"});
}

// The reference with its version, the library, the server's registration
// and application entry, the service, and every file the collector copies.
void InstallMaterials(MachineBuilder& b, bool is64) {
  const std::string classes = is64 ? "[HKEY_CLASSES_ROOT\\WOW6432Node\\" : "[HKEY_CLASSES_ROOT\\";
  b.Registry(kvtest::kRegFileHeader + ProductKey(is64, "Materials", "2.4", "C:\\\\MiS") +
             ProductKey(is64, "MaterialsLib", "2.4", "C:\\\\MiSLib\\\\") +
             Software32(is64, "Classes\\AppID\\{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}") +
             "\"RunAs\"=\"Interactive User\"\r\n\r\n" + classes +
             "AppID\\{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}]\r\n"
             "\"RunAs\"=\"Interactive User\"\r\n\r\n" +
             classes +
             "CLSID\\{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}\\LocalServer32]\r\n"
             "@=\"C:\\\\MiS\\\\Materials.exe\"\r\n\r\n"
             "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\srvResourceDispatcher]\r\n"
             "\"Start\"=dword:00000002\r\n");
  Files(b, {"C:\\MiS\\Materials.exe", "C:\\MiS\\Administrator\\RDService\\RDService.ini",
            "C:\\MiS\\Utils\\SetDCOM.log", "C:\\MiSLib\\Lib.ini",
            "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\MATERIALS\\config.xml",
            "C:\\ProgramData\\Zelvant\\Administrator\\Administrator.ini",
            "C:\\ProgramData\\Zelvant\\Administrator\\ConnectionConfig.ini"});
  b.Set("MaterialsServer", "Status", "0");
}

const std::vector<std::string> kMaterialsAlways = {
    "(AU)Administrator.ini", "(AU)ConnectionConfig.ini", "(Materials)Set.txt"};

// ---- The table -----------------------------------------------------------

std::vector<ProductCase> ProductCases() {
  const std::vector<std::string> branches32 = VelmarBranches("(REG)");
  const std::vector<std::string> branches64 = VelmarBranches("(REG)(64)");
  return {
      {"Velmar", CollectorId::kVelmar, Option::kVelmar, InstallVelmar, nullptr,
       Joined(
           {branches32,
            {"(REG)VELMAR.txt", "(VELMAR)velmar.ini", "(VELMAR)vHome.ini", "(VELMAR_Bin)Files.csv",
             "(VELMAR_sys)Files.csv", "(VELMAR_Libs)Files.csv", "(cmd)(VELMAR)cacls.txt"}}),
       branches64,
       // Without the product the branch is sought in the 64-bit view.
       Joined({branches32, branches64, {"(REG)VELMAR.txt"}}),
       Joined({branches32, branches64, {"(REG)VELMAR.txt", "(cmd)(VELMAR)cacls.txt"}})},
      {"VelmarHome",
       CollectorId::kVelmarHome,
       Option::kVelmar,
       InstallVelmarHome,
       "Не могу получить список файлов VELMAR Home, нет параметра реестра",
       {"(REG)VELMAR_Home.txt", "(VELMAR_Home)vHome.ini", "(VELMAR_Home_Bin)Files.csv",
        "(VELMAR_Home_sys)Files.csv", "(VELMAR_Home_Libs)Files.csv", "(cmd)(VELMAR_Home)cacls.txt"},
       {},
       {},
       {}},
      {"VelmarViewer",
       CollectorId::kVelmarViewer,
       Option::kVelmar,
       InstallVelmarViewer,
       "Не могу получить список файлов VELMAR Viewer, нет параметра реестра",
       {"(REG)VELMAR_Viewer.txt", "(VELMAR_Viewer)vViewer.ini", "(VELMAR_Viewer_Bin)Files.csv",
        "(VELMAR_Viewer_sys)Files.csv", "(VELMAR_Viewer_Libs)Files.csv",
        "(cmd)(VELMAR_Viewer)cacls.txt"},
       {},
       {},
       {}},
      {"Brakwell",
       CollectorId::kBrakwell,
       Option::kBrakwell,
       InstallBrakwell,
       "Не могу получить список файлов Brakwell, нет параметра реестра",
       Joined({BrakwellCopies(true), kBrakwellInstallOutputs}),
       {},
       // The access lists of the technologist module are dumped whatever
       // is there.
       {"(cmd)(BT.mdb)cacls.txt", "(cmd)(BT)cacls.txt"},
       // The run never calls it so; the collector itself gates only what
       // needs the install folder.
       BrakwellCopies(false)},
      {"BrakwellKb",
       CollectorId::kBrakwellKb,
       Option::kBrakwellKb,
       InstallBrakwellKb,
       nullptr,
       {"(BrakwellKB)Files.csv", "(DeploymentService)Files.csv", "(BPMAppServer)Files.csv",
        "(BridgeClient)Files.csv", "(BridgeService)Files.csv", "(REG)BrakwellKB_Karmel.txt",
        "(REG)BrakwellKB_Setup.txt", "(REG)ZBS.txt"},
       {},
       {"(REG)BrakwellKB_Karmel.txt", "(REG)BrakwellKB_Setup.txt", "(REG)ZBS.txt"},
       {}},
      // The run checks the module setting; the collector does not.
      {"BrakwellPgsOrd",
       CollectorId::kBrakwellPgsOrd,
       Option::kPgsOrd,
       InstallBrakwellPgsOrd,
       nullptr,
       {"BrakwellPGS.ini", "BrakwellORD.ini", "(BrakwellPGS)Files.csv", "(BrakwellORD)Files.csv"},
       {},
       {"(cmd)(BrakwellPGS)cacls.txt", "(cmd)(BrakwellORD)cacls.txt"},
       {"BrakwellPGS.ini", "BrakwellORD.ini", "(BrakwellPGS)Files.csv", "(BrakwellORD)Files.csv"}},
      {"Cod",
       CollectorId::kCod,
       Option::kCod,
       InstallCod,
       "[-] Не могу получить список файлов COD. Не найден параметр реестра \"CommonPath\" в "
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Brakwell].",
       {"(COD)Files.csv", "QCrypt.ini", "BrakwellCommon.ini", "MasterCache.ini"},
       {},
       {},
       {}},
      {"ZelvantShared",
       CollectorId::kZelvantShared,
       Option::kZelvantShared,
       InstallZelvantShared,
       "Не могу получить список файлов Zelvant Shared, нет параметра реестра",
       {"(Zelvant_Shared)Files.csv"},
       {},
       {},
       {}},
      // The 64-bit exports come first and whatever the setting; the vault's
      // settings file is copied whatever the setting too.
      {"Mendrel", CollectorId::kStandardParts, Option::kMr, InstallMendrel, nullptr,
       Joined({kMendrelLogs,
               {"(Mendrel_Clients)Files.csv", "(Mendrel_Server)Files.csv", "MendrelCMC.ini",
                "(Mendrel)MendrelCMC.ini", "(REG)Mendrel.txt", "(REG)HKCU_Mendrel.txt",
                "(REG)V_Mendrel.txt", "(cmd)(Mendrel)cacls.txt", "(Mendrel)DataSets_Files.csv",
                "(cmd)(Mendrel)Vault_cacls.txt", "(Mendrel)MendrelBase.ini"}}),
       kMendrel64, kMendrel64, Joined({kMendrel64, {"(Mendrel)MendrelBase.ini"}})},
      // The run checks the setting; the collector does not.
      {"Quandor",
       CollectorId::kQuandor,
       Option::kQuandor,
       InstallQuandor,
       "Не могу получить список файлов Quandor, нет параметра реестра",
       {"(REG)Quandor.txt", "(Quandor)QuandorClient.Log", "(Quandor)ClientConfiguration.xml",
        "(Quandor)Configuration.xml", "(Quandor)QuandorMatVelmar.cfg", "(Quandor)Files.csv"},
       {},
       {},
       {"(REG)Quandor.txt", "(Quandor)QuandorClient.Log", "(Quandor)ClientConfiguration.xml",
        "(Quandor)Configuration.xml", "(Quandor)QuandorMatVelmar.cfg", "(Quandor)Files.csv",
        "(cmd)(Quandor)cacls.txt"}},
      {"TarnelQuill",
       CollectorId::kTarnelQuill,
       Option::kTarnelQuill,
       InstallTarnelQuill,
       nullptr,
       {"(Tarnel-Quill)(AppData_Tarnel-Quill)client.log", "(Tarnel-Quill)(PData_TServer)server.log",
        "(Tarnel-Quill)(WTmp)tarnel_setup.log", "(Tarnel-Quill)_Log.csv"},
       {},
       {},
       {}},
      // The list is written whenever the setting is on, with its header
      // alone when there is nothing to copy.
      {"ComplexInstallLogs",
       CollectorId::kInstallLogs,
       Option::kLogs,
       InstallComplex,
       nullptr,
       {"Complex2013Install.log", "Install_log.csv"},
       {},
       {"Install_log.csv"},
       {}},
      {"Ostrand",
       CollectorId::kOstrand,
       Option::kOstrand,
       InstallOstrand,
       "Не могу получить список файлов Ostrand, нет параметра реестра",
       Joined({kOstrandCopies,
               {"(REG)Ostrand.txt", "(Ostrand)Files.csv", "(Ostrand)(Tmp)day.csv",
                "(Ostrand)_Log.csv"}}),
       {},
       {},
       // The settings files and logs are copied whatever the setting.
       kOstrandCopies},
      // The absence line needs the executable, which a missing product lacks.
      {"Tabulor",
       CollectorId::kTabulor,
       Option::kTabulor,
       InstallTabulor,
       nullptr,
       {"(REG)Tabulor.txt", "(Tabulor)Files.csv"},
       {},
       {},
       {}},
      {"VeruDize",
       CollectorId::kLabourNorming,
       Option::kVeruDize,
       InstallVeruDize,
       nullptr,
       {"(REG)VeruDize.txt", "(VeruDize)Files.csv"},
       {},
       {},
       {}},
      {"VevAzuv",
       CollectorId::kMaterialNorming,
       Option::kVevAzuv,
       InstallVevAzuv,
       nullptr,
       {"(REG)Vevazuv.txt", "(VevAzuv)Configurator.html", "(VevAzuv)VevAzuv.cfg",
        "(VevAzuv)VevAzuv.html", "(VevAzuv)CalcEditor.html", "(VevAzuv)AV_Int.ini",
        "(Vevazuv)Files.csv"},
       {},
       {},
       {}},
      // No setting of its own: the references are collected whatever the
      // settings, the one they come with switched off included.
      {"Measurement",
       CollectorId::kMeasurementUnits,
       Option::kMiS,
       InstallMeasurement,
       nullptr,
       {"(REG)Measurement.txt", "(Measurement)Files.csv", "(REG)MeasurementLib.txt",
        "(MeasurementLib)Files.csv"},
       {},
       {},
       {"(REG)Measurement.txt", "(Measurement)Files.csv", "(REG)MeasurementLib.txt",
        "(MeasurementLib)Files.csv"}},
      // The application entry's branch is exported and the report written
      // whether or not the product is there; the administrator settings
      // and the report whatever the setting.
      {"Materials",
       CollectorId::kMaterials,
       Option::kMiS,
       InstallMaterials,
       nullptr,
       Joined({kMaterialsAlways,
               {"(REG)7C2E91A4.txt", "(REG)RDService.txt", "(Materials)config.xml",
                "(REG)MaterialsLib.txt", "(MaterialsLib)Files.csv", "(REG)Materials.txt",
                "(Materials)Files.csv", "(Materials)RDService.ini", "(Materials)SetDCOM.log"}}),
       {},
       {"(REG)7C2E91A4.txt", "(Materials)Set.txt"},
       kMaterialsAlways},
      {"Pelgrin",
       CollectorId::kPelgrin,
       Option::kPelgrin,
       InstallPelgrin,
       "Не могу получить список файлов Pelgrin, нет параметра реестра",
       {"(Pelgrin)", "(REG)Pelgrin.txt", "(Pelgrin)Files.csv", "(cmd)(Pelgrin)cacls.txt"},
       {},
       {},
       {}},
  };
}

class ProductCollectorTest : public ::testing::TestWithParam<ProductCase> {
 protected:
  // Opens a machine, with the product when install is set, and runs the
  // collector bound to the case's id with its setting as given.
  void Run(bool with_product, bool is64, bool setting_on) {
    const ProductCase& c = GetParam();
    machine_.builder.Set("Machine", "Is64Bit", is64 ? "1" : "0");
    if (with_product) c.install(machine_.builder, is64);
    machine_.Open();
    if (HasFatalFailure()) return;
    machine_.settings().Set(Option::kLibs, true);
    machine_.settings().Set(c.setting, setting_on);
    ASSERT_TRUE(DefaultCollectors().bound(c.id));
    DefaultCollectors().Run(c.id, machine_.ctx());
  }
  std::vector<std::string> Written() { return Lowered(machine_.WorkspaceFiles()); }

  kvtest::ProductMachine machine_;
};

TEST_P(ProductCollectorTest, EveryOutputIsACatalogueResult) {
  const ProductCase& c = GetParam();
  std::set<std::string> catalogue;
  for (const CatalogueNode& node : CatalogueNodes()) catalogue.insert(Lower(node.file));
  // Results the catalogue has no node for, though they are written into
  // every result and packed with it: the technologist module's database
  // (for the engineer to open in the module itself), the PLM's SPDS proxy
  // table and its per-user settings file.
  // The plain shell copy of the library's shared settings file, which
  // stays beside its headed copy; log copies the catalogue reaches through
  // their index (the collaboration product's, the complex's and the
  // process-planning product's CSV logs).
  for (const char* unshown :
       {"BT.mdb", "(Brakwell)V3DSPDS_proxy.ini", "(Brakwell)Brakwell.ini", "MendrelCMC.ini",
        "(Tarnel-Quill)(AppData_Tarnel-Quill)client.log", "(Tarnel-Quill)(PData_TServer)server.log",
        "(Tarnel-Quill)(WTmp)tarnel_setup.log", "Complex2013Install.log",
        "(Ostrand)(Tmp)day.csv"}) {
    catalogue.insert(Lower(unshown));
  }
  for (const auto* list : {&c.outputs, &c.outputs_64, &c.without_product, &c.setting_off}) {
    for (const std::string& name : *list) EXPECT_THAT(catalogue, Contains(Lower(name))) << name;
  }
}

TEST_P(ProductCollectorTest, PresentOn64BitWindowsWritesAllItsOutputs) {
  const ProductCase& c = GetParam();
  Run(true, true, true);
  std::vector<std::string> expected = c.outputs;
  expected.insert(expected.end(), c.outputs_64.begin(), c.outputs_64.end());
  EXPECT_THAT(Written(), UnorderedElementsAreArray(WithInventoryDumps(expected)));
  if (c.absence_line != nullptr) {
    EXPECT_THAT(machine_.LogLines(), Not(Contains(c.absence_line)));
  }
}

TEST_P(ProductCollectorTest, PresentOn32BitWindowsWritesNoSixtyFourBitOutput) {
  const ProductCase& c = GetParam();
  Run(true, false, true);
  EXPECT_THAT(Written(), UnorderedElementsAreArray(WithInventoryDumps(c.outputs)));
}

TEST_P(ProductCollectorTest, MissingProductLogsItsAbsenceLineAndWritesNoProductFile) {
  const ProductCase& c = GetParam();
  Run(false, true, true);
  EXPECT_THAT(Written(), UnorderedElementsAreArray(WithInventoryDumps(c.without_product)));
  if (c.absence_line != nullptr) {
    EXPECT_THAT(machine_.LogLines(), Contains(c.absence_line));
  }
}

TEST_P(ProductCollectorTest, SettingOffWritesNothingOfTheProduct) {
  const ProductCase& c = GetParam();
  Run(true, true, false);
  EXPECT_THAT(Written(), UnorderedElementsAreArray(WithInventoryDumps(c.setting_off)));
  if (c.absence_line != nullptr) {
    EXPECT_THAT(machine_.LogLines(), Not(Contains(c.absence_line)));
  }
}

INSTANTIATE_TEST_SUITE_P(Products, ProductCollectorTest, ::testing::ValuesIn(ProductCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
