#include "collect/products/mendrel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/product_machine.h"

namespace kv {
namespace {

using kvtest::Software32;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kFolderMissing[] = "Не могу получить список файлов Mendrel, каталог не найден.";
constexpr char kVaultUnset[] =
    "Не могу получить список файлов хранилища Mendrel, нет параметра реестра";
constexpr char kVaultMissing[] =
    "Не могу получить список файлов хранилища Mendrel, каталог не найден.";
constexpr char kBaseMissing[] = "(Mendrel)MendrelBase.ini - не найден.";
constexpr char kCmcSource[] =
    "C:\\Program Files (x86)\\Common Files\\Zelvant Shared\\MENDREL\\MendrelCMC.ini";

// How the library is installed in a case.
struct Install {
  bool is64 = true;
  const char* path32 = "C:\\\\Mendrel\\\\";  // Path in the 32-bit view ("" none)
  const char* path64 = "";                   // Path in the 64-bit view
  bool folder = true;                        // C:\Mendrel\ exists
  const char* vault = "C:\\\\Vault";         // DATALINK ("" none)
  bool vault_folder = true;                  // C:\Vault\DataSets\MendrelBase.ini exists
  bool cmc = true;                           // the shared MendrelCMC.ini exists
};

struct Case {
  const char* name;
  Install install;
  bool setting = true;
  std::vector<std::string> lines;         // logged
  std::vector<std::string> absent_lines;  // not logged
  std::vector<std::string> files;         // written
  std::vector<std::string> absent_files;  // not written
};

void Build(kvtest::MachineBuilder& b, const Install& in) {
  b.Set("Machine", "Is64Bit", in.is64 ? "1" : "0");
  std::string reg = kvtest::kRegFileHeader;
  if (*in.path32 != '\0') {
    reg += Software32(in.is64, "Zelvant\\Mendrel") + "\"Path\"=\"" + in.path32 + "\"\r\n\r\n";
  }
  if (*in.path64 != '\0') {
    reg += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Mendrel]\r\n\"Path\"=\"" +
           std::string(in.path64) + "\"\r\n\r\n";
  }
  if (*in.vault != '\0') {
    reg += Software32(in.is64, "Zelvant\\Mendrel\\Server\\Options") + "\"DATALINK\"=\"" + in.vault +
           "\"\r\n\r\n";
  }
  b.Registry(reg);
  if (in.folder) {
    b.File("C:\\Mendrel\\Clients\\mrClient.ini", "[Client]\r\n");
    b.File("C:\\Mendrel\\Server\\MendrelServer.log", std::string("\xFF\xFEo\0k\0", 6));
  }
  if (in.vault_folder) b.File("C:\\Vault\\DataSets\\MendrelBase.ini", "[Base]\r\nName=MR\r\n");
  const std::string common =
      in.is64 ? "C:\\Program Files (x86)\\Common Files" : "C:\\Program Files\\Common Files";
  if (in.cmc) b.File(common + "\\Zelvant Shared\\MENDREL\\MendrelCMC.ini", "[CMC]\r\nA=1\r\n");
}

std::vector<Case> Cases() {
  const std::string vault_line =
      "Список файлов Mendrel в папке [C:\\Vault\\DataSets\\] ---> "
      "\"(Mendrel)DataSets_Files.csv\"";
  return {
      {"Installed64",
       {},
       true,
       {"    (64)[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Mendrel] ---> \"(REG)(64)Mendrel.txt\"",
        "    (64)[HKEY_CURRENT_USER\\SOFTWARE\\Zelvant\\Mendrel] ---> "
        "\"(REG)(64)HKCU_Mendrel.txt\"",
        "    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\VELMAR-3D\\AddIns] ---> "
        "\"(REG)V_Mendrel.txt\"",
        " MendrelCMC.ini ---> \"(Mendrel)MendrelCMC.ini\"",
        "Список безопасности: \"C:\\Mendrel\\\" > (cmd)(Mendrel)cacls.txt",
        "\"DATALINK\"=\"C:\\Vault", vault_line,
        "Список безопасности: \"C:\\Vault\" > (cmd)(Mendrel)Vault_cacls.txt"},
       {kFolderMissing, kVaultMissing, kVaultUnset, kBaseMissing},
       {"(REG)(64)Mendrel.txt", "(REG)(64)HKCU_Mendrel.txt", "(REG)(64)V_Mendrel.txt",
        "(REG)Mendrel.txt", "(Mendrel_Clients)Files.csv", "(Mendrel)(PF)MendrelServer.log",
        "MendrelCMC.ini", "(Mendrel)MendrelCMC.ini", "(Mendrel)DataSets_Files.csv",
        "(Mendrel)MendrelBase.ini"},
       {}},
      // The 64-bit exports and their lines are left out on 32-bit Windows.
      {"Installed32",
       {.is64 = false},
       true,
       {"    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Mendrel] ---> \"(REG)Mendrel.txt\""},
       {"    (64)[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Mendrel] ---> "
        "\"(REG)(64)Mendrel.txt\""},
       {"(REG)Mendrel.txt", "(Mendrel)DataSets_Files.csv", "(Mendrel)MendrelBase.ini"},
       {"(REG)(64)Mendrel.txt", "(REG)(64)HKCU_Mendrel.txt", "(REG)(64)V_Mendrel.txt"}},
      // Found through the 64-bit view when the 32-bit one has no Path.
      {"OnlyIn64BitView",
       {.path32 = "", .path64 = "C:\\\\Mendrel\\\\"},
       true,
       {"Список безопасности: \"C:\\Mendrel\\\" > (cmd)(Mendrel)cacls.txt"},
       {},
       {"(REG)Mendrel.txt", "(Mendrel_Server)Files.csv"},
       {}},
      // Without Path: the heading and the 64-bit exports, nothing else.
      {"NoPath",
       {.path32 = ""},
       true,
       {},
       {kFolderMissing, kVaultUnset, kVaultMissing, kBaseMissing},
       {"(REG)(64)Mendrel.txt"},
       {"(REG)Mendrel.txt", "(Mendrel)MendrelBase.ini", "(Mendrel)DataSets_Files.csv"}},
      // A missing install folder skips the folder's part; the vault goes on.
      {"FolderMissing",
       {.folder = false},
       true,
       {kFolderMissing, vault_line},
       {},
       {"(Mendrel)DataSets_Files.csv", "(Mendrel)MendrelBase.ini"},
       {"(REG)Mendrel.txt", "(Mendrel_Clients)Files.csv", "(Mendrel)MendrelCMC.ini"}},
      // The vault value set but its folder missing: its line, and still the
      // attempt at MendrelBase.ini.
      {"VaultFolderMissing",
       {.vault_folder = false},
       true,
       {kVaultMissing, kBaseMissing},
       {vault_line},
       {"(REG)Mendrel.txt"},
       {"(Mendrel)DataSets_Files.csv", "(Mendrel)MendrelBase.ini"}},
      {"VaultUnset",
       {.vault = ""},
       true,
       {kVaultUnset, kBaseMissing},
       {kVaultMissing},
       {"(REG)Mendrel.txt"},
       {"(Mendrel)DataSets_Files.csv", "(Mendrel)MendrelBase.ini"}},
      // A missing shared settings file is passed over without a line.
      {"NoSharedIni",
       {.cmc = false},
       true,
       {},
       {" MendrelCMC.ini ---> \"(Mendrel)MendrelCMC.ini\"", "Copy Failed MendrelCMC.ini"},
       {"(REG)Mendrel.txt"},
       {"MendrelCMC.ini", "(Mendrel)MendrelCMC.ini"}},
      // With the setting off only the 64-bit exports and the vault's
      // settings file are collected.
      {"SettingOff",
       {},
       false,
       {},
       {kVaultMissing, kVaultUnset, vault_line},
       {"(REG)(64)Mendrel.txt", "(Mendrel)MendrelBase.ini"},
       {"(REG)Mendrel.txt", "(Mendrel_Clients)Files.csv", "(Mendrel)DataSets_Files.csv",
        "(Mendrel)MendrelCMC.ini"}},
  };
}

TEST(MendrelTest, Cases) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    kvtest::ProductMachine m;
    Build(m.builder, c.install);
    m.Open();
    m.settings().Set(Option::kMr, c.setting);
    CollectMendrel(m.ctx());
    const auto log = m.LogLines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "********************* Mendrel *********************");
    for (const std::string& line : c.lines) EXPECT_THAT(log, Contains(line));
    for (const std::string& line : c.absent_lines) EXPECT_THAT(log, Not(Contains(line)));
    for (const std::string& file : c.files) EXPECT_TRUE(m.InWorkspace(file)) << file;
    for (const std::string& file : c.absent_files) EXPECT_FALSE(m.InWorkspace(file)) << file;
  }
}

// The shared settings file's headed copy, the vault's list and the 64-bit
// export's marker.
TEST(MendrelTest, WrittenFilesHoldTheirContent) {
  kvtest::ProductMachine m;
  Build(m.builder, {});
  m.Open();
  m.settings().Set(Option::kMr, true);
  CollectMendrel(m.ctx());
  EXPECT_EQ(m.WorkspaceText("(Mendrel)MendrelCMC.ini"),
            std::string("MendrelCMC.ini: [") + kCmcSource + "]\r\n" + std::string(68, '_') +
                "\r\n  \r\n[CMC]\r\nA=1\r\n");
  EXPECT_EQ(m.WorkspaceText("MendrelCMC.ini"), "[CMC]\r\nA=1\r\n");
  const std::string list = m.WorkspaceText("(Mendrel)DataSets_Files.csv");
  EXPECT_EQ(list.substr(0, list.find("\r\n")), "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:");
  EXPECT_THAT(list, HasSubstr("MendrelBase.ini\t17\t"));
  EXPECT_THAT(list, HasSubstr("\tC:\\Vault\\DataSets\\\r\n"));
  EXPECT_THAT(m.WorkspaceText("(REG)(64)Mendrel.txt"), HasSubstr("64-разрядный"));
  EXPECT_THAT(m.WorkspaceText("(Mendrel)MendrelBase.ini"), HasSubstr("Name=MR"));
  // The access list of the vault is dumped into its own file.
  EXPECT_TRUE(m.InWorkspace("(cmd)(Mendrel)Vault_cacls.txt"));
}

}  // namespace
}  // namespace kv
