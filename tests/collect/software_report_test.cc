/*
 * Checks the system report and the sections that make up software.txt. A test describes a machine
 * by registry text, files and settings, opens it and runs either one section or the whole report.
 * A section adds its lines to the context's scratch buffer; the report collects them there, saves
 * the buffer as software.txt and empties it. Section tests therefore look at the buffer, while
 * report tests look at workspace files. Log lines show the values that could not be read and, in
 * debug mode, the order of the steps.
 */
#include "collect/system/software_report.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collect/system/proxy_step.h"
#include "collect/system/software_sections.h"
#include "collect/system/system_info.h"
#include "platform/error.h"
#include "tests/support/pe_image.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The 32-bit view of HKLM\SOFTWARE on a 64-bit machine.
constexpr char kSw[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\";
// The SYSTEM branch has no separate 32-bit view, so this path has no WOW6432Node part.
constexpr char kSys[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\";

// The body has to begin with a key line in square brackets, as the header already ends with the
// blank line.
std::string Reg(const std::string& body) {
  return "Windows Registry Editor Version 5.00\r\n\r\n" + body;
}

// 2020-05-17 10:20:30 UTC: 13:20:30 in the test machine's zone (UTC+3).
constexpr int64_t kFileTimeUnix = 1589710830;
constexpr char kFileDate[] = "17.05.2020 13:20:30";

// A realistic Windows 7 workstation with SQL Server 2008 R2.
std::string WorkstationRegistry() {
  const std::string sw = kSw;
  const std::string sys = kSys;
  // Backslashes inside quoted values are doubled, as .reg text requires. The hex(7) values are
  // string lists in UTF-16LE: each string ends with 00,00 and another 00,00 closes the list, so
  // 73,00,6d,00,00,00 is the entry "sm". The text ends without a blank line, so a caller that
  // appends a key has to add one.
  return Reg(
      "[" + sw +
      "Microsoft\\Windows NT\\CurrentVersion]\r\n"
      "\"ProductName\"=\"Windows 7 Professional\"\r\n"
      "\"CSDVersion\"=\"Service Pack 1\"\r\n"
      "\"BuildLab\"=\"7601.win7sp1_gdr.130828-1532\"\r\n"
      "\"SystemRoot\"=\"C:\\\\Windows\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Windows NT\\CurrentVersion\\Winlogon]\r\n"
      "\"DefaultDomainName\"=\"ZELVANT\"\r\n\r\n"
      "[" +
      sys +
      "Services\\Tcpip\\Parameters]\r\n"
      "\"Domain\"=\"zelvant.local\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Ole]\r\n"
      "\"EnableDCOM\"=\"y\"\r\n"
      "\"LegacyAuthenticationLevel\"=dword:00000002\r\n"
      "\"LegacyImpersonationLevel\"=dword:00000003\r\n\r\n"
      "[" +
      sys +
      "Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile]\r\n"
      "\"EnableFirewall\"=dword:00000001\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Windows\\CurrentVersion\\Policies\\System]\r\n"
      "\"EnableLUA\"=dword:00000001\r\n"
      "\"PromptOnSecureDesktop\"=dword:00000001\r\n"
      "\"ConsentPromptBehaviorAdmin\"=dword:00000005\r\n\r\n"
      "[" +
      sys +
      "Control]\r\n"
      "\"SystemStartOptions\"=\" NOEXECUTE=OPTIN\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\NoExecuteState]\r\n"
      "\"LastNoExecuteRadioButtonState\"=dword:00004148\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers]\r\n"
      "\"C:\\\\Program Files\\\\Zelvant\\\\old.exe\"=\"DisableNXShowUI\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Internet Explorer]\r\n"
      "\"Version\"=\"9.11.9600.19596\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE]\r\n"
      "@=\"C:\\\\Program Files\\\\Internet Explorer\\\\IEXPLORE.EXE\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\DataAccess]\r\n"
      "\"Version\"=\"6.1.7601.17514\"\r\n\r\n"
      "[" +
      sw +
      "ODBC\\ODBCINST.INI\\SQL Server]\r\n"
      "\"DriverODBCVer\"=\"03.50\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\MSSQLServer\\MSSQLServer\\CurrentVersion]\r\n"
      "\"CurrentVersion\"=\"10.50.1600.1\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\MSSQLServer\\Setup]\r\n"
      "\"SQLPath\"=\"C:\\\\SQL\\\\MSSQL\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Microsoft SQL Server]\r\n"
      // MSSQLSERVER, REPORTS
      "\"InstalledInstances\"=hex(7):4d,00,53,00,53,00,51,00,4c,00,53,00,45,00,52,00,56,00,45,00,"
      "52,00,00,00,52,00,45,00,50,00,4f,00,52,00,54,00,53,00,00,00,00,00\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Microsoft SQL Server\\Instance Names\\SQL]\r\n"
      "\"MSSQLSERVER\"=\"MSSQL10_50.MSSQLSERVER\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\Microsoft SQL Server\\MSSQL10_50.MSSQLSERVER\\Setup]\r\n"
      "\"Collation\"=\"Cyrillic_General_CI_AS\"\r\n"
      "\"EditionType\"=\"Standard Edition\"\r\n"
      "\"PatchLevel\"=\"10.50.1600.1\"\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\MSSQLServer\\Client\\SNI10.0]\r\n"
      // sm, tcp, np
      "\"ProtocolOrder\"=hex(7):73,00,6d,00,00,00,74,00,63,00,70,00,00,00,6e,00,70,00,00,00,00,"
      "00\r\n\r\n"
      "[" +
      sw +
      "Microsoft\\MSSQLServer\\Client\\ConnectTo]\r\n"
      "\"PLM\"=\"DBMSSOCN,srv,1433\"\r\n");
}

// Keeps the builder, the machine opened from it and the context using the machine's platform.
// Tests with a table call Fresh before each case, so that buffer, log and workspace start empty.
class SoftwareReportTest : public ::testing::Test {
 protected:
  // Tests put registry text, settings and files into the builder before this call. The workspace
  // folder is made here because the sections and reports run below write into it.
  void Open() {
    machine_ = builder_->Open();
    ASSERT_NE(machine_, nullptr);
    context_ = std::make_unique<kvtest::TestContext>(machine_->platform());
    ASSERT_TRUE(files().CreateDirectory(ctx().Workspace()).ok());
  }
  CollectContext& ctx() { return context_->ctx(); }
  Files& files() { return machine_->platform().files; }
  // Refers to the buffer inside the current context, so the reference is not valid after Fresh.
  const std::vector<std::string>& Scratch() { return context_->scratch_buffer.lines(); }
  std::vector<std::string> Log() { return context_->LogLines(); }
  bool InWorkspace(const std::string& name) {
    return files().FileExists(ctx().WorkspaceFile(name));
  }
  // A workspace file's bytes, decoded from the ANSI code page.
  std::string WorkspaceText(const std::string& name) {
    const std::string bytes = kvtest::ReadHostFile(builder_->HostPath(ctx().WorkspaceFile(name)));
    return machine_->platform().codepages.ToUtf8(bytes, 1251);
  }
  // A file of the machine with a fixed modification time.
  void DatedFile(const std::string& windows_path, const std::string& bytes) {
    // The file is written before its time is set; the other way round, writing would replace the
    // fixed time with the current one.
    builder_->File(windows_path, bytes);
    // The file system library keeps times on its own clock, so the Unix seconds are converted to
    // that clock first.
    const auto when = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(kFileTimeUnix)));
    std::filesystem::last_write_time(builder_->HostPath(windows_path), when);
  }

  // A new machine for the next case of a table.
  void Fresh() {
    // The context uses the machine's platform, so it is released before the machine. The builder
    // is replaced last.
    context_.reset();
    machine_.reset();
    builder_ = std::make_unique<kvtest::MachineBuilder>();
  }

  // Declared first and so destroyed last, after the machine and the context made from it.
  std::unique_ptr<kvtest::MachineBuilder> builder_ = std::make_unique<kvtest::MachineBuilder>();
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<kvtest::TestContext> context_;
};

// Fixes the complete text, blank lines included, so a change in any section shows up here. The
// sections have their own tests for values that are missing or unusual.
TEST_F(SoftwareReportTest, WorkstationSoftwareTxtByteForByte) {
  kvtest::PeImageOptions ie;
  // Differs on purpose of comparison from the registry's 9.11.9600.19596: the report prints both,
  // one from the Version value and one from the program file.
  ie.major = 11, ie.minor = 0, ie.release = 9600, ie.build = 19596;
  kvtest::PeImageOptions sqlsrv;
  sqlsrv.major = 6, sqlsrv.minor = 1, sqlsrv.release = 7601, sqlsrv.build = 17514;
  const std::string ie_image = kvtest::BuildPeImage(ie);
  const std::string sqlsrv_image = kvtest::BuildPeImage(sqlsrv);
  builder_->Registry(WorkstationRegistry())
      .Set("Machine", "WindowsVersion", "6.1.7601")
      .Set("Machine", "DesktopComposition", "1");
  DatedFile("C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE", ie_image);
  DatedFile("C:\\Windows\\system32\\sqlsrv32.dll", sqlsrv_image);
  DatedFile("C:\\Windows\\SysWOW64\\midas.dll", "plain");
  Open();
  // The "... + " trace lines checked at the end are written in debug mode, so it is switched on
  // before the report runs.
  context_->log.SetDebugMode(true);

  std::vector<std::string> calls;
  SystemReportCollectors collectors;
  collectors.complus_applications = [&](CollectContext&) { calls.push_back("complus"); };
  collectors.installed_programs32 = [&](CollectContext&) { calls.push_back("programs32"); };
  collectors.installed_programs64 = [&](CollectContext&) { calls.push_back("programs64"); };
  WriteSoftwareReport(ctx(), collectors);

  // The sizes are taken from the built images, so the expected text stays right if the image
  // builder changes its output.
  const std::string size_ie = std::to_string(ie_image.size());
  const std::string size_sqlsrv = std::to_string(sqlsrv_image.size());
  // Some entries start with or contain a lone "\r", as in "\rWinVer:", and it must survive in the
  // file. The DEP number is the registry value in decimal: 0x4148 is 16712. The two blanks after
  // "(nx):" are the one in the line's text and the one at the start of SystemStartOptions. The
  // file midas.dll has 5 bytes and no version resource, so its version stays empty.
  const std::string expected =
      "Windows:\r\n"
      "Windows 7 Professional Service Pack 1 [7601.win7sp1_gdr.130828-1532]  -  C:\\Windows"
      "\rWinVer:\r\n"
      "64-разрядная операционная система.\r\n"
      "Aero\r\n"
      " \r\n"
      "Имя домена: ZELVANT\r\n"
      "Domain: zelvant.local\r\n"
      "Имя компьютера: WS-TEST\r\n"
      "Имя пользователя: user\r\n"
      "Права пользователя: Администратор\r\n"
      " \r\n"
      "каталог Windows: C:\\Windows\r\n"
      "каталог System: C:\\Windows\\system32\r\n"
      "\r\n"
      "DCOM: \r\n"
      "[+] Использование DCOM на этом компьютере разрешено\r\n"
      "Default Authentication Level (Уровень проверки подлинности по умолчанию): Connect "
      "(Подключиться) [2]\r\n"
      "Default Impersonation Level  (Уровень олицетворения по умолчанию):_______ Impersonate "
      "(Олицетворение) [3]\r\n"
      "\r\n"
      "Windows Firewall:\r\n"
      "[+] Windows Firewall Включен (1)\r\n"
      " \r\n"
      "UAC:\r\n"
      "[+] включен\r\n"
      "    [2] уровень: По умолчанию - уведомлять только при попытках программ внести изменения "
      "в компьютер\r\n"
      " \r\n"
      "DEP: \r\n"
      "Общее состояние DEP (nx):  NOEXECUTE=OPTIN\r\n"
      "DEP: \"Включить DEP только для основных программ и служб Windows\" (16712)\r\n"
      "Программы внесенные в исключения DEP: \r\n"
      "    \"C:\\\\Program Files\\\\Zelvant\\\\old.exe\"=\"DisableNXShowUI\"\r\n"
      " \r\n"
      "Internet Explorer:\r\n"
      "Версия: 9.11.9600.19596\r\n"
      "Файл: C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\t - " +
      size_ie + " байт  -  \t" + kFileDate +
      "\t - версия: 11.0.9600.19596\r\n"
      " \r\n"
      "Версия ADO / MDAC:\r\n"
      "Version: 6.1.7601.17514\r\n"
      " \r\n"
      "Версия драйвера ODBC:\r\n"
      "\rmidas.dll (SysWOW64): C:\\Windows\\SysWOW64\\midas.dll\t - 5 байт  -  \t" +
      kFileDate +
      "\t - версия: \r\n"
      "\rSQL Server: 03.50\r\n"
      "SQL Server: C:\\Windows\\system32\\sqlsrv32.dll\t - " +
      size_sqlsrv + " байт  -  \t" + kFileDate +
      "\t - версия: 6.1.7601.17514\r\n"
      " \r\n"
      "MS SQL\r\n"
      "Версия SQL: 10.50.1600.1\r\n"
      "SQLPath: C:\\SQL\\MSSQL\r\n"
      "Collation: Cyrillic_General_CI_AS\r\n"
      "EditionType: Standard Edition\r\n"
      "PatchLevel: 10.50.1600.1\r\n"
      " \r\n"
      "Protocol SQL: \r\n"
      "sm\r\n"
      "tcp\r\n"
      "np\r\n"
      "\r\n"
      " \r\n"
      "Instances SQL: \r\n"
      "MSSQLSERVER\r\n"
      "REPORTS\r\n"
      "\r\n"
      " \r\n"
      "Aliases SQL: \r\n"
      "    \"PLM\"=\"DBMSSOCN,srv,1433\"\r\n";
  EXPECT_EQ(WorkspaceText("software.txt"), expected);
  // Saving must also clear the buffer; otherwise these lines would run into the next file that is
  // built in it.
  EXPECT_THAT(Scratch(), IsEmpty());
  EXPECT_THAT(calls, ElementsAre("complus", "programs32", "programs64"));

  // One trace after every section; the COM+ catalogue traces itself.
  std::vector<std::string> traces;
  // Keeps the trace lines alone, since the log also holds other messages.
  for (const std::string& line : Log()) {
    if (line.starts_with("... + ")) traces.push_back(line);
  }
  // The program lists are traced although their collectors here do nothing, so those two lines
  // come from the report itself.
  EXPECT_THAT(traces,
              ElementsAre("... + Windows ...", "... + Имя домена ...",
                          "... + Имя компьютера и пользователя и его права ...",
                          "... + Каталог системный и Windows ...",
                          "... + Разрешено ли использование DCOM на этом компьютере ...",
                          "... + Уровень олицетворения и проверки подлинности по умолчанию ...",
                          "... + Windows Firewall ...", "... + UAC ...", "... + DEP ...",
                          "... + Версия Internet Explorer ...", "... + Версия ADO ...",
                          "... + Версия драйвера ODBC и sqlsrv32.dll ...", "... + SQL ...",
                          "... + Список установленных 32-разрядных программ ...",
                          "... + Список установленных 64-разрядных программ ...",
                          "... + software.txt ..."));
}

TEST_F(SoftwareReportTest, EmptyProfileSoftwareTxtByteForByte) {
  // Nothing in the registry and no files: every section falls back to its
  // missing-value texts; C:\boot.ini is looked for and not found.
  builder_->Set("Machine", "Administrator", "0").Set("Machine", "Is64Bit", "0");
  Open();
  // No collector is set, and the report has to run through all the same.
  WriteSoftwareReport(ctx(), {});
  // The Windows lines, the domain and the MS SQL part are left out without data, headings
  // included. DCOM, firewall, UAC, DEP, Internet Explorer, ADO and ODBC keep their headings, some
  // with a text saying that the value was not found.
  EXPECT_EQ(WorkspaceText("software.txt"),
            " \r\n"
            "Имя компьютера: WS-TEST\r\n"
            "Имя пользователя: user\r\n"
            "Права пользователя: Нет прав Администратора\r\n"
            " \r\n"
            "каталог Windows: C:\\Windows\r\n"
            "каталог System: C:\\Windows\\system32\r\n"
            "\r\n"
            "DCOM: \r\n"
            "[-] DCOM не используется на этом компьютере\r\n"
            "Default Authentication Level (Уровень проверки подлинности по умолчанию): Connect "
            "(Подключиться) [не найден]\r\n"
            "Default Impersonation Level  (Уровень олицетворения по умолчанию):_______ Identify "
            "(Определить)[не найден]\r\n"
            "\r\n"
            "Windows Firewall:\r\n"
            "Windows Firewall: параметр реестра не обнаружен\r\n"
            " \r\n"
            "UAC:\r\n"
            "параметр реестра не обнаружен\r\n"
            " \r\n"
            "DEP: \r\n"
            "DEP: \"Включить DEP только для основных программ и служб Windows\" (ключ реестра не "
            "обнаружен)\r\n"
            "Программы внесенные в исключения DEP: \r\n"
            " \r\n"
            "Internet Explorer:\r\n"
            " \r\n"
            "Версия ADO / MDAC:\r\n"
            " \r\n"
            "Версия драйвера ODBC:\r\n");
  // The registry has no SystemStartOptions value, and the DEP section then turns to this file.
  EXPECT_THAT(Log(), Contains("[-] [C:\\boot.ini]"));
  EXPECT_FALSE(InWorkspace("boot.ini"));
}

// Aero needs both composition switched on and a version from 6.0 up: 5.1.2600 with composition "1"
// gets no Aero line.
TEST_F(SoftwareReportTest, WindowsLineOnA32BitMachineAndAeroOnlyFromVista) {
  struct Case {
    const char* is64;
    const char* version;
    const char* composition;
    std::vector<std::string> tail;  // the lines after "Windows:" and the product line
  };
  const Case cases[] = {
      {"0", "6.1.7601", "1", {"32-разрядная операционная система.", "Aero", " "}},
      {"1", "6.1.7601", "0", {"64-разрядная операционная система.", " "}},
      {"0", "5.1.2600", "1", {"32-разрядная операционная система.", " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.is64) + " " + c.version + " " + c.composition);
    Fresh();
    // The test has to put the key where the program looks: under WOW6432Node on a 64-bit machine,
    // in the plain branch on a 32-bit one.
    const std::string key = std::string(c.is64) == "1" ? kSw : "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
    builder_->Set("Machine", "Is64Bit", c.is64)
        .Set("Machine", "WindowsVersion", c.version)
        .Set("Machine", "DesktopComposition", c.composition)
        .Registry(Reg("[" + key +
                      "Microsoft\\Windows NT\\CurrentVersion]\r\n"
                      "\"ProductName\"=\"Windows\"\r\n\"ReleaseId\"=\"1909\"\r\n"));
    Open();
    WriteWindowsSection(ctx());
    // CSDVersion, BuildLab and SystemRoot are missing here, so their places in the product line
    // stay empty. ReleaseId follows "WinVer:" in the same buffer line, because a lone "\r" does
    // not split an entry.
    std::vector<std::string> expected = {"Windows:", "Windows  []  -  \rWinVer:1909"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_THAT(Scratch(), ElementsAreArray(expected));
  }
}

// A version that is not made of numbers is an error of the profile and is reported, not replaced
// by a default.
TEST_F(SoftwareReportTest, MalformedWindowsVersionStopsTheMachineFromOpening) {
  builder_->Set("Machine", "WindowsVersion", "6.x");
  std::unique_ptr<Machine> machine;
  // Calls OpenMachine directly, since the fixture's Open asserts success. The message must name
  // the setting, so that the user of a profile can find it.
  const Status status = OpenMachine(builder_->Prepare(), &machine);
  EXPECT_FALSE(status.ok());
  EXPECT_THAT(status.message(), HasSubstr("WindowsVersion"));
}

// Values of the Ole, firewall and DEP keys as a .reg value line ("" for none).
struct DwordCase {
  const char* value_line;
  std::vector<std::string> lines;
};

// Each level is looked up by its number and printed with it. Three cases are kept apart: a number
// in the table, one past its end (7 for authentication, 5 for impersonation), which leaves the
// text empty, and a missing value, which gives the default text with a "not found" mark.
TEST_F(SoftwareReportTest, DcomLevelsFromTheirTables) {
  const DwordCase cases[] = {
      {"\"LegacyAuthenticationLevel\"=dword:00000006\r\n"
       "\"LegacyImpersonationLevel\"=dword:00000000\r\n",
       {"Default Authentication Level (Уровень проверки подлинности по умолчанию): Packet Privacy "
        "(Секретности пакетов) [6]",
        "Default Impersonation Level  (Уровень олицетворения по умолчанию):_______ Default (По "
        "умолчанию) [0]"}},
      // Values outside the tables give an empty text.
      {"\"LegacyAuthenticationLevel\"=dword:00000007\r\n"
       "\"LegacyImpersonationLevel\"=dword:00000005\r\n",
       {"Default Authentication Level (Уровень проверки подлинности по умолчанию): ",
        "Default Impersonation Level  (Уровень олицетворения по умолчанию):_______ "}},
      // A value of another type reads as missing.
      {"\"LegacyAuthenticationLevel\"=\"2\"\r\n"
       "\"LegacyImpersonationLevel\"=dword:00000004\r\n",
       {"Default Authentication Level (Уровень проверки подлинности по умолчанию): Connect "
        "(Подключиться) [не найден]",
        "Default Impersonation Level  (Уровень олицетворения по умолчанию):_______ Delegate "
        "(Делегирование) [4]"}},
  };
  for (const DwordCase& c : cases) {
    SCOPED_TRACE(c.value_line);
    Fresh();
    builder_->Registry(Reg("[" + std::string(kSw) + "Microsoft\\Ole]\r\n" + c.value_line));
    Open();
    WriteDcomLevelsSection(ctx());
    EXPECT_THAT(Scratch(), ElementsAreArray(c.lines));
  }
}

// Just 1 and 0 have a text. Another number, such as 2, leaves the heading without a state line,
// while a missing value is named as missing. The empty first line belongs to the section.
TEST_F(SoftwareReportTest, FirewallStates) {
  const DwordCase cases[] = {
      {"\"EnableFirewall\"=dword:00000001\r\n",
       {"", "Windows Firewall:", "[+] Windows Firewall Включен (1)"}},
      {"\"EnableFirewall\"=dword:00000000\r\n",
       {"", "Windows Firewall:", "[-] Windows Firewall Отключен (0)"}},
      {"\"EnableFirewall\"=dword:00000002\r\n", {"", "Windows Firewall:"}},
      {"\"Other\"=dword:00000001\r\n",
       {"", "Windows Firewall:", "Windows Firewall: параметр реестра не обнаружен"}},
  };
  for (const DwordCase& c : cases) {
    SCOPED_TRACE(c.value_line);
    Fresh();
    builder_->Registry(Reg("[" + std::string(kSys) +
                           "Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile]"
                           "\r\n" +
                           c.value_line));
    Open();
    WriteFirewallSection(ctx());
    EXPECT_THAT(Scratch(), ElementsAreArray(c.lines));
  }
}

// Follows the decisions of the section. EnableLUA selects on or off. When it is 1, a
// PromptOnSecureDesktop of 0 means level 1 at once, and 1 leads on to ConsentPromptBehaviorAdmin,
// where 5 means level 2 and 2 means level 3. Numbers outside these add no level line, but the
// closing blank line is still written.
TEST_F(SoftwareReportTest, UacLevels) {
  const std::string level1 =
      "    [1] уровень: Уведомлять только при попытках программ внести изменения в компьютер (не "
      "затемнять рабочий стол)";
  const std::string level2 =
      "    [2] уровень: По умолчанию - уведомлять только при попытках программ внести изменения в "
      "компьютер";
  const std::string level3 = "    [3] уровень: Всегда уведомлять";
  const DwordCase cases[] = {
      {"\"Other\"=dword:00000001\r\n", {"UAC:", "параметр реестра не обнаружен", " "}},
      {"\"EnableLUA\"=dword:00000001\r\n\"PromptOnSecureDesktop\"=dword:00000000\r\n",
       {"UAC:", "[+] включен", level1, " "}},
      {"\"EnableLUA\"=dword:00000001\r\n\"PromptOnSecureDesktop\"=dword:00000001\r\n"
       "\"ConsentPromptBehaviorAdmin\"=dword:00000005\r\n",
       {"UAC:", "[+] включен", level2, " "}},
      {"\"EnableLUA\"=dword:00000001\r\n\"PromptOnSecureDesktop\"=dword:00000001\r\n"
       "\"ConsentPromptBehaviorAdmin\"=dword:00000002\r\n",
       {"UAC:", "[+] включен", level3, " "}},
      {"\"EnableLUA\"=dword:00000001\r\n\"PromptOnSecureDesktop\"=dword:00000001\r\n"
       "\"ConsentPromptBehaviorAdmin\"=dword:00000000\r\n",
       {"UAC:", "[+] включен", " "}},
      {"\"EnableLUA\"=dword:00000001\r\n\"PromptOnSecureDesktop\"=dword:00000003\r\n",
       {"UAC:", "[+] включен", " "}},
      {"\"EnableLUA\"=dword:00000000\r\n",
       {"UAC:", "[-] отключен [0] уровень: Никогда не уведомлять", " "}},
      {"\"EnableLUA\"=dword:00000002\r\n", {"UAC:", " "}},
  };
  for (const DwordCase& c : cases) {
    SCOPED_TRACE(c.value_line);
    Fresh();
    builder_->Registry(Reg("[" + std::string(kSw) +
                           "Microsoft\\Windows\\CurrentVersion\\Policies\\System]\r\n" +
                           c.value_line));
    Open();
    WriteUacSection(ctx());
    EXPECT_THAT(Scratch(), ElementsAreArray(c.lines));
    // None of these cases counts as a read problem: neither a missing EnableLUA nor a missing
    // ConsentPromptBehaviorAdmin that the chosen path does not need.
    EXPECT_THAT(Log(), IsEmpty());
  }
}

// Here a value the section needs is missing or has the wrong type. The lines written so far stay,
// but the closing " " is not added, which tells this ending from the normal one.
TEST_F(SoftwareReportTest, UacValueThatCannotBeReadEndsTheSection) {
  const DwordCase cases[] = {
      // PromptOnSecureDesktop missing while EnableLUA is 1.
      {"\"EnableLUA\"=dword:00000001\r\n", {"UAC:", "[+] включен"}},
      {"\"EnableLUA\"=dword:00000001\r\n\"PromptOnSecureDesktop\"=dword:00000001\r\n",
       {"UAC:", "[+] включен"}},
      {"\"EnableLUA\"=\"1\"\r\n", {"UAC:"}},
  };
  for (const DwordCase& c : cases) {
    SCOPED_TRACE(c.value_line);
    Fresh();
    builder_->Registry(Reg("[" + std::string(kSw) +
                           "Microsoft\\Windows\\CurrentVersion\\Policies\\System]\r\n" +
                           c.value_line));
    Open();
    WriteUacSection(ctx());
    EXPECT_THAT(Scratch(), ElementsAreArray(c.lines));
    // The message names EnableLUA in all three cases, also when one of the other two values could
    // not be read.
    EXPECT_THAT(Log(), ElementsAre("!!! Возникла проблема с обработкой EnableLUA"));
  }
}

TEST_F(SoftwareReportTest, WithoutAdministratorRightsTheKeysAreStillRead) {
  // The report opens its keys read-only, so a limited user gets the same
  // answers; only a key closed to the user reads as missing.
  builder_->Registry(WorkstationRegistry())
      .Set("Machine", "Administrator", "0")
      .Set("RegistryAccess",
           "HKLM\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy",
           "Administrator");
  Open();
  WriteDcomSection(ctx());
  WriteFirewallSection(ctx());
  WriteUacSection(ctx());
  // The access rule is set on FirewallPolicy, a parent of the key that is read, and it works
  // downwards. The firewall text is then the same as for a missing value, and the sections around
  // it are not affected.
  EXPECT_THAT(Scratch(),
              ElementsAre("", "DCOM: ", "[+] Использование DCOM на этом компьютере разрешено", "",
                          "Windows Firewall:", "Windows Firewall: параметр реестра не обнаружен",
                          "UAC:", "[+] включен", StartsWith("    [2] уровень:"), " "));
}

// A missing value and a missing key give different texts: without the NoExecuteState key the
// default setting is shown, while a key without the value is reported as a parameter not found.
// The number is printed in decimal, 0x4149 as 16713. Numbers without a text, such as 0x4150, add
// no line.
TEST_F(SoftwareReportTest, DepSettingLines) {
  const std::string state_key =
      "[" + std::string(kSw) +
      "Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\NoExecuteState]\r\n";
  struct Case {
    std::string reg;
    std::string line;  // the line after the overall state; "" for none
  };
  const Case cases[] = {
      {state_key + "\"LastNoExecuteRadioButtonState\"=dword:00004149\r\n",
       "DEP: Включить DEP для всех программ и служб, кроме выбранных ниже (16713)"},
      {state_key + "\"LastNoExecuteRadioButtonState\"=dword:00004150\r\n", ""},
      {state_key + "\"LastNoExecuteRadioButtonState\"=dword:0000000c\r\n", ""},
      {state_key + "\"Other\"=dword:00004148\r\n", "DEP: параметр реестра не обнаружен"},
      {"[" + std::string(kSw) + "Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags]\r\n",
       "DEP: \"Включить DEP только для основных программ и служб Windows\" (ключ реестра не "
       "обнаружен)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    Fresh();
    // SystemStartOptions is set in each case so that the section prints the overall state and does
    // not turn to boot.ini.
    builder_->Registry(
        Reg(std::string("[") + kSys + "Control]\r\n\"SystemStartOptions\"=\"x\"\r\n\r\n" + c.reg));
    Open();
    WriteDepSection(ctx());
    std::vector<std::string> expected = {"DEP: ", "Общее состояние DEP (nx): x"};
    // An empty expectation means that no line is written, not that an empty one is.
    if (!c.line.empty()) expected.push_back(c.line);
    expected.push_back("Программы внесенные в исключения DEP: ");
    expected.push_back(" ");
    EXPECT_THAT(Scratch(), ElementsAreArray(expected));
  }
}

// Without SystemStartOptions the boot options are taken from boot.ini, which is copied into the
// workspace as a file of its own.
TEST_F(SoftwareReportTest, DepWithoutStartOptionsCapturesBootIni) {
  builder_->Set("Machine", "Is64Bit", "0")
      .File("C:\\boot.ini", "[boot loader]\r\n/noexecute=optin\r\n");
  Open();
  WriteDepSection(ctx());
  EXPECT_THAT(WorkspaceText("boot.ini"), HasSubstr("/noexecute=optin\r\n"));
  // The overall state line is absent: what boot.ini says is not repeated in the report.
  EXPECT_THAT(Scratch(), ElementsAre("DEP: ", StartsWith("DEP: \"Включить DEP только"),
                                     "Программы внесенные в исключения DEP: ", " "));
}

// A value of the wrong type does not end the section. It reads as empty, which drops the version
// line, and the heading and the closing blank line remain.
TEST_F(SoftwareReportTest, NonStringValueReadsAsEmptyAndIsLogged) {
  builder_->Registry(Reg("[" + std::string(kSw) +
                         "Microsoft\\Internet Explorer]\r\n"
                         "\"Version\"=dword:00000009\r\n"));
  Open();
  WriteInternetExplorerSection(ctx());
  EXPECT_THAT(Scratch(), ElementsAre("Internet Explorer:", " "));
  // Makes sure that index 1 exists. The message is the second line of the log.
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_THAT(Log()[1], StartsWith("[RegSet32] [Получить информацию из реестра не удалось]"));
}

// A driver can add two lines, its registry version and its file. Access has both, Oracle has a
// version but no file, and drivers with neither leave nothing.
TEST_F(SoftwareReportTest, OdbcLinesInTableOrder) {
  kvtest::PeImageOptions midas;
  midas.major = 15;
  midas.minor = midas.release = midas.build = 0;
  builder_->Set("Machine", "Is64Bit", "0")
      .Registry(Reg(
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI\\Microsoft Access Driver (*.mdb)]\r\n"
          "\"DriverODBCVer\"=\"02.50\"\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI\\Microsoft ODBC for Oracle]\r\n"
          "\"DriverODBCVer\"=\"02.50\"\r\n"));
  // The content is 10 bytes long and has no version resource. For a driver file the version then
  // reads "00", while the midas.dll line of the workstation test leaves it empty.
  DatedFile("C:\\Windows\\system32\\odbcjt32.dll", "no version");
  DatedFile("C:\\Windows\\system32\\midas.dll", kvtest::BuildPeImage(midas));
  Open();
  WriteOdbcSection(ctx());
  EXPECT_THAT(
      Scratch(),
      ElementsAre("Версия драйвера ODBC:", "Microsoft Access Driver (*.mdb): 02.50",
                  std::string("Microsoft Access Driver (*.mdb): C:\\Windows\\system32\\"
                              "odbcjt32.dll\t - 10 байт  -  \t") +
                      kFileDate + "\t - версия: 00",
                  "Microsoft ODBC for Oracle: 02.50",
                  StartsWith("\rmidas.dll (System32): C:\\Windows\\system32\\midas.dll\t")));
  // Three of the four version parts are zero and are still printed, so a real version ending in
  // zeros differs from the "00" used for none.
  EXPECT_THAT(Scratch().back(), testing::EndsWith("\t - версия: 15.0.0.0"));
}

// The file has 3 bytes, but a lock makes its size unreadable, which is shown as -1. The date can
// still be read, and the version falls back to "00".
TEST_F(SoftwareReportTest, FileLineOfALockedFileShowsMinusOne) {
  builder_->Set("Locks", "C:\\Windows\\system32\\sqlsrv32.dll", "1");
  DatedFile("C:\\Windows\\system32\\sqlsrv32.dll", "abc");
  Open();
  EXPECT_EQ(FileLine(machine_->platform(), "SQL Server: ", "C:\\Windows\\system32\\sqlsrv32.dll",
                     FileLineVersion::kOrZeros),
            std::string("SQL Server: C:\\Windows\\system32\\sqlsrv32.dll\t - -1 байт  -  \t") +
                kFileDate + "\t - версия: 00");
}

// Without CurrentVersion nothing is written, not even the heading. In the last case the instance
// name leads to MSSQL.1 and its Setup key, which has EditionType but no Collation; the section
// ends there, so EditionType is not shown either.
TEST_F(SoftwareReportTest, SqlServerStopsWhereItsValuesEnd) {
  const std::string sw = kSw;
  struct Case {
    std::string reg;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"[" + sw +
           "Microsoft\\MSSQLServer\\MSSQLServer\\CurrentVersion]\r\n"
           "\"CurrentVersion\"=\"9.00.1399.06\"\r\n",
       {" ", "MS SQL", "Версия SQL: 9.00.1399.06"}},
      {"[" + sw +
           "Microsoft\\MSSQLServer\\MSSQLServer\\CurrentVersion]\r\n"
           "\"CurrentVersion\"=\"9.00.1399.06\"\r\n\r\n"
           "[" +
           sw +
           "Microsoft\\Microsoft SQL Server\\Instance Names\\SQL]\r\n"
           "\"MSSQLSERVER\"=\"MSSQL.1\"\r\n\r\n"
           "[" +
           sw +
           "Microsoft\\Microsoft SQL Server\\MSSQL.1\\Setup]\r\n"
           "\"EditionType\"=\"Express\"\r\n",
       {" ", "MS SQL", "Версия SQL: 9.00.1399.06"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    Fresh();
    builder_->Registry(Reg(c.reg));
    Open();
    WriteSqlServerSection(ctx());
    EXPECT_THAT(Scratch(), ElementsAreArray(c.lines));
  }
}

TEST_F(SoftwareReportTest, SqlServerMultiStringThatCannotBeReadIsLoggedAndTheReportGoesOn) {
  // The SNI key exists without ProtocolOrder; InstalledInstances is a plain
  // string. Both lists stay empty, the aliases still follow.
  const std::string sw = kSw;
  // SQLPath is not set here, and its line is simply missing from the result, without stopping the
  // section as the missing Setup values do above.
  builder_->Registry(
      Reg("[" + sw +
          "Microsoft\\MSSQLServer\\MSSQLServer\\CurrentVersion]\r\n"
          "\"CurrentVersion\"=\"10.0\"\r\n\r\n"
          "[" +
          sw +
          "Microsoft\\Microsoft SQL Server]\r\n"
          "\"InstalledInstances\"=\"MSSQLSERVER\"\r\n\r\n"
          "[" +
          sw +
          "Microsoft\\Microsoft SQL Server\\Instance Names\\SQL]\r\n"
          "\"MSSQLSERVER\"=\"I\"\r\n\r\n"
          "[" +
          sw +
          "Microsoft\\Microsoft SQL Server\\I\\Setup]\r\n"
          "\"Collation\"=\"C\"\r\n\"EditionType\"=\"E\"\r\n\"PatchLevel\"=\"10.0.1600.22\"\r\n\r\n"
          "[" +
          sw +
          "Microsoft\\MSSQLServer\\Client\\SNI10.0]\r\n"
          "\"Other\"=\"x\"\r\n\r\n"
          "[" +
          sw +
          "Microsoft\\MSSQLServer\\Client\\ConnectTo]\r\n"
          "\"A\"=\"B\"\r\n"));
  Open();
  WriteSqlServerSection(ctx());
  // The empty string after each list heading is written also when the list has no entries.
  EXPECT_THAT(Scratch(),
              ElementsAre(" ", "MS SQL", "Версия SQL: 10.0", "Collation: C", "EditionType: E",
                          "PatchLevel: 10.0.1600.22", " ", "Protocol SQL: ", "", " ",
                          "Instances SQL: ", "", " ", "Aliases SQL: ", "    \"A\"=\"B\""));
  // Each problem is logged with an empty line before it. The two texts differ by cause: the first
  // is for a list value that does not exist, the second for a value that is not a list.
  EXPECT_THAT(Log(), ElementsAre("", HasSubstr("Cannot Read MULTI_SZ Value"), "",
                                 HasSubstr("Stringlist expected")));
  EXPECT_THAT(Log()[1], StartsWith("[SQL] [Получить информацию из реестра не удалось] [\""
                                   "SOFTWARE\\Microsoft\\MSSQLServer\\Client\\SNI10.0\\"
                                   "ProtocolOrder\"] - RegistryError ошибка, с сообщением: "));
}

// Explains the lone "\r" in the expected report texts: CRLF alone separates lines. The entry
// starts with CRLF, so its first line is empty, and the "\r" before C stays at the start of the
// third line.
TEST_F(SoftwareReportTest, ScratchEntriesSplitOnlyAtCrLf) {
  TextList buffer;
  AddEntry(buffer, "\r\nA\rB\r\n\rC");
  EXPECT_THAT(buffer.lines(), ElementsAre("", "A\rB", "\rC"));
}

// The step order is checked from inside: the hardware collector looks at the workspace while the
// report is still running. The files that exist at that moment show which steps are done.
TEST_F(SoftwareReportTest, SystemReportRunsItsStepsInOrder) {
  builder_->Set("Machine", "Is64Bit", "0")
      .Registry(Reg("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                    "Shell Folders]\r\n\"Desktop\"=\"C:\\\\Users\\\\user\\\\Desktop\"\r\n"));
  Open();
  std::vector<std::string> calls;
  SystemReportCollectors collectors;
  collectors.complus_applications = [&](CollectContext&) { calls.push_back("complus"); };
  collectors.installed_programs32 = [&](CollectContext&) { calls.push_back("programs32"); };
  collectors.installed_programs64 = [&](CollectContext&) { calls.push_back("programs64"); };
  collectors.hardware_sections = [&](CollectContext& c) {
    // software.txt is saved and the buffer empty when the hardware starts.
    EXPECT_TRUE(InWorkspace("software.txt"));
    EXPECT_TRUE(c.scratch_buffer.empty());
    EXPECT_FALSE(InWorkspace("Paths.txt"));
    calls.push_back("hardware");
  };
  WriteSystemReportWith(ctx(), collectors);
  EXPECT_THAT(calls, ElementsAre("complus", "programs32", "programs64", "hardware"));
  // The proxy's settings key is not in this registry, and its export file is written nevertheless.
  EXPECT_TRUE(InWorkspace("(REG)ZidazoDevodOdazir.txt"));
  EXPECT_EQ(WorkspaceText("Paths.txt"), "    Desktop = C:\\Users\\user\\Desktop\r\n");
}

// An exception from a collector is passed on to the caller. The first collector throws before
// software.txt is saved, so the sections gathered up to then are not written and the later steps
// do not run.
TEST_F(SoftwareReportTest, AnErrorOfACollectorEndsTheReport) {
  builder_->Set("Machine", "Is64Bit", "0");
  Open();
  SystemReportCollectors collectors;
  collectors.complus_applications = [](CollectContext&) {
    throw Error(error_kind::kGeneral, "COM+ is not available");
  };
  EXPECT_THROW(WriteSystemReportWith(ctx(), collectors), Error);
  EXPECT_FALSE(InWorkspace("software.txt"));
  EXPECT_FALSE(InWorkspace("Paths.txt"));
}

TEST_F(SoftwareReportTest, WholeReportWithItsCollectorsWritesEveryFile) {
  // The extra "\r\n" supplies the blank line between keys that the workstation text does not end
  // with.
  builder_->Registry(WorkstationRegistry() +
                     "\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                     "Explorer\\Shell Folders]\r\n\"Desktop\"=\"C:\\\\Desktop\"\r\n");
  Open();
  context_->log.SetDebugMode(true);
  WriteSystemReport(ctx());
  for (const char* name : {"(REG)ZidazoDevodOdazir.txt", "software.txt", "hardware.txt",
                           "Paths.txt", "programs.csv", "programs64.csv"}) {
    EXPECT_TRUE(InWorkspace(name)) << name;
  }
  EXPECT_THAT(WorkspaceText("software.txt"), StartsWith("Windows:\r\nWindows 7 Professional"));
  std::vector<std::string> traces;
  // Picks three traces out of many, which is enough to fix the order of the two big files and the
  // end of the report.
  for (const std::string& line : Log()) {
    if (line == "... + software.txt ..." || line == "... + hardware.txt ..." ||
        line == "... + КОНЕЦ. Информация о системе ...") {
      traces.push_back(line);
    }
  }
  EXPECT_THAT(traces, ElementsAre("... + software.txt ...", "... + hardware.txt ...",
                                  "... + КОНЕЦ. Информация о системе ..."));
}

// The connection proxy's settings branch and logs.
TEST_F(SoftwareReportTest, ProxyStepCopiesTheLogsItFinds) {
  // One of the two proxy logs exists and the other does not, so both outcomes show in a single
  // run. The second line of the log is given as code page 1251 bytes, to show that the copy keeps
  // the encoding.
  builder_->Set("Machine", "Is64Bit", "0")
      .Registry(Reg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\ZidazoDevodOdazir\\Settings]\r\n"
                    "\"Port\"=dword:00000050\r\n"))
      .File("C:\\ProgramData\\Zelvant\\Brakwell\\ZidazoDevodOdazir.log",
            "started\r\n\xcf\xf0\xee\xea\xf1\xe8\r\n");  // "Прокси" in 1251
  Open();
  context_->log.SetDebugMode(true);
  // Text left by an earlier step must not end up in the copied log; the buffer has to be empty
  // afterwards.
  context_->scratch_buffer.Add("left over");
  CollectConnectionProxy(ctx());

  // The key line has two backslashes after the root name, while the log line for the same export
  // has one.
  EXPECT_EQ(WorkspaceText("(REG)ZidazoDevodOdazir.txt"),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\\\SOFTWARE\\Zelvant\\ZidazoDevodOdazir\\Settings]\r\n"
            "\"Port\"=dword:00000050\r\n");
  const std::string folder = "C:\\ProgramData\\Zelvant\\Brakwell\\";
  // The copy gets a heading with the name, the source folder and a rule of 68 underscores. Its
  // line ends are "\r" and "\r\r\n", unlike the plain CRLF of the copied text.
  EXPECT_EQ(WorkspaceText("ZidazoDevodOdazir.log"), "ZidazoDevodOdazir.log: [" + folder + "]\r" +
                                                        std::string(68, '_') +
                                                        "\r\r\nstarted\r\nПрокси\r\n");
  EXPECT_FALSE(InWorkspace("RedezeZavivAru.log"));
  // The step changes the current directory and leaves it at the workspace folder, so relative
  // paths used after it start from there.
  EXPECT_EQ(files().GetCurrentDirectory(), files().TempPath() + "KV_Temp");
  EXPECT_THAT(context_->scratch_buffer.lines(), IsEmpty());

  std::vector<std::string> log = Log();
  // Drops the empty spacing lines, so the comparison below covers the messages and their order
  // alone.
  std::erase_if(log, [](const std::string& line) { return line.empty(); });
  // The step's trace comes between the two logs: the copied one is reported before it and the
  // missing one after it.
  EXPECT_THAT(log, ElementsAre("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\ZidazoDevodOdazir\\"
                               "Settings] ---> \"(REG)ZidazoDevodOdazir.txt\"",
                               "[" + folder + "ZidazoDevodOdazir.log] ---> ZidazoDevodOdazir.log",
                               "... + ZidazoDevodOdazir ...",
                               "[-][" + folder + "RedezeZavivAru.log] x RedezeZavivAru.log"));
}

}  // namespace
}  // namespace kv
