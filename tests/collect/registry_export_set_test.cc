/*
 * Checks RunRegistryExportSet, which gathers registry branches in two ways: through "reg export"
 * commands whose output files are captured afterwards, and through the program's own exporter. The
 * fixture puts a process recorder between the context and the simulated machine, so a test can
 * look at the commands without running them or let them run. After the call the tests compare the
 * started commands, the log lines and the workspace files. The 32-bit and 64-bit registry views
 * matter throughout, since the same key path can give different content in each.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collect/system/system_info.h"
#include "platform/forwarding.h"
#include "tests/support/platform_with.h"
#include "tests/support/recording_processes.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The doubled backslash before KV_Temp belongs to the expected command lines. The heading of a
// captured file shows the same folder with a single one.
constexpr char kWorkspace[] = "C:\\Users\\user\\AppData\\Local\\Temp\\\\KV_Temp\\";
// An export of a missing key consists of this header and the key line, so the tests build that
// expected text from it.
constexpr char kRegHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

using kvtest::RecordingProcesses;

// The log lines of the program's own exports, the same on every machine.
const std::vector<std::string> kExportLines = {
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\.NETFramework\\policy\\Upgrades] ---> "
    "\"(REG)NETFramework.txt\"",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP] ---> "
    "\"(REG)NETFrameworkNDP.txt\"",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant] ---> \"(REG)HKLM_Zelvant.txt\"",
    "[HKEY_CURRENT_USER\\SOFTWARE\\Zelvant] ---> \"(REG)HKCU_Zelvant.txt\"",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant] ---> \"(REG)(64)HKLM_Zelvant.txt\"",
    "[HKEY_CURRENT_USER\\SOFTWARE\\Zelvant] ---> \"(REG)(64)HKCU_Zelvant.txt\"",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Microsoft\\Windows\\Installer] ---> "
    "\"(REG)Policies_Installer.txt\"",
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Microsoft\\Windows\\Installer] ---> "
    "\"(REG)(64)Policies_Installer.txt\"",
    "Сетевые диски: [HKEY_CURRENT_USER\\Network] ---> \"(REG)Network.txt\"",
    "Язык и региональные стандарты: [HKEY_CURRENT_USER\\Control Panel\\International] ---> "
    "\"(REG)International.txt\"",
    "Свойства принтеров: "
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments] ---> "
    "\"(REG)Print_E.txt\"",
    "Устройства и принтеры: "
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices] ---> "
    "\"(REG)Devices.txt\"",
    "BIOS: [HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\BIOS] ---> \"(REG)BIOS.txt\"",
    "Проверка настройки SMB 2.0: "
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\lanmanworkstation\\parameters] "
    "---> \"(REG)SMB22.txt\"",
};

// A 64-bit machine's registry: SMB parameters, an Office branch, the SQL
// Server client branch (32-bit view), the vendor's key in both views and .NET. No ORACLE
// and no "Microsoft SQL Server" key.
constexpr char kRegistry64[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\LanmanWorkstation\\Parameters]\r\n"
    "\"DirectoryCacheLifetime\"=dword:00000000\r\n"
    "\"ServiceDll\"=\"%SystemRoot%\\\\System32\\\\wkssvc.dll\"\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\16.0]\r\n"
    "\"Lang\"=\"ru\"\r\n\r\n"
    // reg runs as a 32-bit program too, so it sees the 32-bit view.
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\MSSQLServer\\Client]\r\n"
    "\"Proto\"=\"tcp\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant]\r\n"
    "\"Bits\"=\"32\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant]\r\n"
    "\"Bits\"=\"64\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4]\r\n"
    "\"Install\"=dword:00000001\r\n";

// Owns a chain of objects that refer to one another: the recorder wraps the machine's processes,
// the platform points to the recorder, and the context uses the platform. The members are declared
// in that order, so they are destroyed from the context back to the builder.
class RegistryExportSetTest : public ::testing::Test {
 protected:
  // Starts over with a fresh profile (for tables of machines).
  void Reset() {
    // The users go before what they use: the context before its platform, the platform before the
    // recorder, the recorder before the machine.
    context_.reset();
    platform_.reset();
    processes_.reset();
    machine_.reset();
    builder_ = std::make_unique<kvtest::MachineBuilder>();
  }
  // With run_commands false the commands are recorded but nothing runs, so no raw export files
  // appear. With true they reach the simulated machine. A failed ASSERT leaves this helper and not
  // the calling test.
  void Open(bool run_commands) {
    machine_ = builder_->Open();
    ASSERT_NE(machine_, nullptr);
    Platform& p = machine_->platform();
    processes_ = std::make_unique<RecordingProcesses>(p.processes, run_commands);
    // Copies the machine's platform with the process service replaced by the recorder; files,
    // registry and the other services stay those of the machine.
    platform_ =
        std::make_unique<Platform>(kvtest::PlatformWith(p, {.processes = processes_.get()}));
    context_ = std::make_unique<kvtest::TestContext>(*platform_);
    const Status made = p.files.CreateDirectory(ctx().Workspace());
    // A workspace folder that is already there is as good as a new one, so that status is accepted
    // too.
    ASSERT_TRUE(made.ok() || made.code() == Status::Code::kAlreadyExists) << made.ToString();
  }
  CollectContext& ctx() { return context_->ctx(); }
  bool InWorkspace(const std::string& name) {
    return machine_->platform().files.FileExists(ctx().WorkspaceFile(name));
  }
  // A workspace file's text, decoded from the ANSI code page.
  std::string WorkspaceText(const std::string& name) {
    // Reads the bytes from the host file behind the simulated Windows path and decodes them from
    // code page 1251, so that expected Russian text can be written in UTF-8.
    const std::string bytes = kvtest::ReadHostFile(builder_->HostPath(ctx().WorkspaceFile(name)));
    return machine_->platform().codepages.ToUtf8(bytes, 1251);
  }
  // The log lines after the heading of the program's own exports.
  std::vector<std::string> LinesAfterHeading() {
    const std::vector<std::string> lines = context_->LogLines();
    auto heading = std::find(lines.begin(), lines.end(), "Получаем данные из реестра: ");
    EXPECT_NE(heading, lines.end());
    // Without the heading the whole log is returned, so the comparison in the caller prints what
    // was logged instead of stepping past the end iterator.
    return heading == lines.end() ? lines : std::vector<std::string>(heading + 1, lines.end());
  }

  // Created in place so that a test with one machine can fill it without calling Reset first.
  std::unique_ptr<kvtest::MachineBuilder> builder_ = std::make_unique<kvtest::MachineBuilder>();
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<RecordingProcesses> processes_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<kvtest::TestContext> context_;
};

// The commands are compared as a complete ordered list, so an added, dropped or moved export fails
// here. ORACLE and "Microsoft SQL Server" are not in kRegistry64 and are still exported: the
// command is started without looking for the key first.
TEST_F(RegistryExportSetTest, StartsTheRegExportsThenWaitsOnce) {
  builder_->Registry(kRegistry64);
  Open(false);
  RunRegistryExportSet(ctx());
  const std::string ws = kWorkspace;
  EXPECT_THAT(
      processes_->started,
      ElementsAre(
          "reg export \"HKEY_CURRENT_USER\\Software\\Microsoft\\Office\" \"" + ws + "Office.txt\"",
          "reg export "
          "\"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\lanmanworkstation\\parameters"
          "\" \"" +
              ws + "SMB2.txt\"",
          "reg export \"HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\" \"" + ws + "ORACLE.txt\"",
          "reg export \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MSSQLServer\" \"" + ws +
              "MSSQLServer.txt\"",
          "reg export \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft SQL Server\" \"" + ws +
              "MS_SQL_Server.txt\""));
  // One wait after the exports: the context's pause after "reg export".
  EXPECT_THAT(processes_->sleeps, ElementsAre(ctx().waits.after_reg_export));
  // Nothing ran, so every capture reports its file missing (Office is off).
  const std::vector<std::string> lines = context_->LogLines();
  // The capture messages follow the order of the commands, with Office left out. They come before
  // the heading of the program's own exports, which is why the first four lines are taken.
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              ElementsAre("[-] не удалось обнаружить файл SMB2.txt",
                          "[-] не удалось обнаружить файл ORACLE.txt",
                          "[-] не удалось обнаружить файл MSSQLServer.txt",
                          "[-] не удалось обнаружить файл MS_SQL_Server.txt"));
}

// The commands run here, so each existing key gives a raw file that is captured under a "(REG)"
// name and then removed. A key that is missing leaves no raw file, and the capture logs that.
TEST_F(RegistryExportSetTest, CapturesRegOutputsAsRegFilesAndRemovesTheRawOnes) {
  for (bool office : {false, true}) {
    SCOPED_TRACE(office ? "MS Office on" : "MS Office off");
    // Each pass needs its own machine; otherwise Office.txt or "(REG)Office.txt" from the first
    // pass could satisfy or break the checks of the second.
    Reset();
    builder_->Registry(kRegistry64);
    Open(true);
    // Set after Open, because Open creates the context that holds the settings, and before the run
    // that reads them.
    context_->settings.Set(Option::kMsOffice, office);
    RunRegistryExportSet(ctx());

    const std::string smb = WorkspaceText("(REG)SMB2.txt");
    // A captured file starts with its name and source path, a rule of 68 underscores and a line of
    // two blanks; the exported text follows.
    EXPECT_THAT(smb, StartsWith("SMB2.txt: [C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp\\"
                                "SMB2.txt] (REG)\r\n" +
                                std::string(68, '_') + "\r\n  \r\n"));
    EXPECT_THAT(smb, HasSubstr("\"DirectoryCacheLifetime\"=dword:00000000"));
    EXPECT_FALSE(InWorkspace("SMB2.txt"));
    // The value is stored under WOW6432Node while the command names the plain SOFTWARE path, so
    // finding it shows that reg read the 32-bit view.
    EXPECT_THAT(WorkspaceText("(REG)MSSQLServer.txt"), HasSubstr("\"Proto\"=\"tcp\""));
    EXPECT_FALSE(InWorkspace("MSSQLServer.txt"));

    // With the option off the raw Office export stays as reg wrote it.
    EXPECT_EQ(InWorkspace("(REG)Office.txt"), office);
    EXPECT_EQ(InWorkspace("Office.txt"), !office);

    const std::vector<std::string> lines = context_->LogLines();
    EXPECT_THAT(lines, Contains("[-] не удалось обнаружить файл ORACLE.txt"));
    EXPECT_THAT(lines, Contains("[-] не удалось обнаружить файл MS_SQL_Server.txt"));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("обнаружить файл SMB2.txt"))));
    // Holds in both passes for different reasons: with the option off the file is not asked for,
    // with it on the file is there.
    EXPECT_THAT(lines, Not(Contains(HasSubstr("обнаружить файл Office.txt"))));
  }
}

// Runs without the reg commands, so the files checked here come from the program's own exporter.
// The log must be the same on both kinds of machine, while the "(64)" files may exist just on the
// 64-bit one.
TEST_F(RegistryExportSetTest, OwnExportsInBothViewsAndTheSmbAdvice) {
  struct Case {
    bool is64;
    const char* registry;
  };
  // A 32-bit machine has a single view, so its keys carry no WOW6432Node part. The string must
  // outlive the loop, because Case keeps a bare pointer into it.
  const std::string reg32 =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant]\r\n\"Bits\"=\"32\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4]\r\n"
      "\"Install\"=dword:00000001\r\n";
  for (const Case& c : {Case{true, kRegistry64}, Case{false, reg32.c_str()}}) {
    SCOPED_TRACE(c.is64 ? "64-bit" : "32-bit");
    Reset();
    builder_->Set("Machine", "Is64Bit", c.is64 ? "1" : "0").Registry(c.registry);
    Open(false);
    RunRegistryExportSet(ctx());

    // Every row's line, 64-bit rows included on a 32-bit machine, then the
    // advice as one green entry of four lines.
    std::vector<std::string> expected = kExportLines;
    for (const char* line : {"Для отключения SMB 2.0 параметры должны соответствовать:",
                             "     \"DirectoryCacheLifetime\"=dword:00000000",
                             "     \"FileNotFoundCacheLifetime\"=dword:00000000",
                             "     \"FileInfoCacheLifetime\"=dword:00000000"}) {
      expected.push_back(line);
    }
    EXPECT_THAT(LinesAfterHeading(), ElementsAreArray(expected));
    const std::vector<LogParagraph>& paragraphs = context_->log.paragraphs();
    // Guards the index below: size() - 5 is unsigned and would wrap round on a shorter list.
    ASSERT_GE(paragraphs.size(), 5u);
    EXPECT_EQ(paragraphs[paragraphs.size() - 5].color, LogColor::kBlue);
    EXPECT_EQ(paragraphs.back().color, LogColor::kGreen);

    // The file without "(64)" holds the 32-bit view: WOW6432Node on the 64-bit machine and the
    // plain key on the other. Both store "32" there, so one check serves both cases.
    EXPECT_THAT(WorkspaceText("(REG)HKLM_Zelvant.txt"), HasSubstr("\"Bits\"=\"32\""));
    const std::string ndp = WorkspaceText("(REG)NETFrameworkNDP.txt");
    // In kRegistry64 the NDP key exists just in the 64-bit view. This row therefore reads that
    // view on a 64-bit machine, although its name has no "(64)", and marks the text with a line at
    // the top.
    EXPECT_THAT(ndp, HasSubstr("\"Install\"=dword:00000001"));
    for (const char* name : {"(REG)(64)HKLM_Zelvant.txt", "(REG)(64)HKCU_Zelvant.txt",
                             "(REG)(64)Policies_Installer.txt"}) {
      // The HKCU and Installer keys are in neither registry, yet their files are expected on the
      // 64-bit machine, because exporting a missing key still writes a file.
      EXPECT_EQ(InWorkspace(name), c.is64) << name;
    }
    if (c.is64) {
      EXPECT_THAT(ndp, StartsWith("!--- 64-разрядный раздел реестра ---!"));
      EXPECT_THAT(WorkspaceText("(REG)(64)HKLM_Zelvant.txt"), HasSubstr("\"Bits\"=\"64\""));
    } else {
      EXPECT_THAT(ndp, StartsWith("Windows Registry Editor Version 5.00"));
    }
    // A key the machine does not have: the header and its key line only.
    EXPECT_EQ(
        WorkspaceText("(REG)BIOS.txt"),
        std::string(kRegHeader) + "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\BIOS]\r\n");
  }
}

// The closed key is an ancestor of the exported "parameters" key, and the denial reaches down to
// it. The two export ways then differ: reg leaves no file at all, while the program's own exporter
// writes one without values.
TEST_F(RegistryExportSetTest, WithoutAdministratorRightsADeniedKeyIsMissing) {
  builder_->Registry(kRegistry64)
      .Set("Machine", "Administrator", "0")
      .Set("RegistryAccess", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\LanmanWorkstation",
           "Administrator");
  // The commands have to run here; with recording alone SMB2.txt would be missing whatever the
  // access rights are.
  Open(true);
  RunRegistryExportSet(ctx());

  EXPECT_THAT(context_->LogLines(), Contains("[-] не удалось обнаружить файл SMB2.txt"));
  EXPECT_FALSE(InWorkspace("(REG)SMB2.txt"));
  EXPECT_FALSE(InWorkspace("SMB2.txt"));
  // The program's own export of the denied key keeps only its key line.
  EXPECT_EQ(WorkspaceText("(REG)SMB22.txt"),
            std::string(kRegHeader) +
                "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\lanmanworkstation\\"
                "parameters]\r\n");
  // The keys the user may read are still captured.
  EXPECT_TRUE(InWorkspace("(REG)MSSQLServer.txt"));
}

}  // namespace
}  // namespace kv
