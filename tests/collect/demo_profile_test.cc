// The demo workstation shipped in examples/machines: it opens, its registry
// answers what the system reports read in both views, every console command
// of the run finds its canned output, and its uninstall lists are long
// enough to exercise the programs tables.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collect/system/command_tables.h"
#include "console_tools/shell_command_line.h"
#include "console_tools/shell_tool.h"
#include "platform/platform.h"
#include "platform/simulated/simulated_machine.h"
#include "tests/support/test_machine.h"

namespace {

// Besides being the machine's profile, this path is the root for the shell tools' environment and
// for the raw .out files read under tools/.
const std::string kProfile = std::string(KV_SOURCE_DIR) + "/examples/machines/demo-workstation";

// Opens the demo workstation afresh for each test, since gtest builds a new fixture object every
// time. Tests reach the machine through platform() and read registry strings through ReadString(),
// which turns failures into marker texts that a case table can expect like ordinary values.
class DemoProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::MachineOptions options;
    options.profile_dir = kProfile;
    options.temp_dir = temp_.path();
    options.shell_path = kvtest::ShellPath();
    std::unique_ptr<kv::SimulatedMachine> machine;
    kv::Status s = kv::SimulatedMachine::Open(options, &machine);
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
    // machine_ without checking it for null.
    ASSERT_TRUE(s.ok()) << s.ToString();
    machine_ = std::move(machine);
  }

  // The reference points into machine_ and is valid only while the fixture lives.
  kv::Platform& platform() { return machine_->platform(); }

  // The string value, or "<missing>" when the key or value is absent or not
  // a string.
  std::string ReadString(kv::RegRoot root, const std::string& path, kv::RegView view,
                         const std::string& name) {
    std::unique_ptr<kv::RegistryKey> key;
    // Any failure to open the key counts as missing, so the result does not tell an absent key
    // from a refused one.
    if (!platform().registry.OpenKey(root, path, view, kv::RegAccess::kRead, &key).ok()) {
      return "<missing>";
    }
    kv::RegValue value;
    if (!key->QueryValue(name, &value).ok()) return "<missing>";
    // A value that exists with a non-string type gets its own marker, separate from "<missing>".
    // The SystemBiosVersion case relies on this difference.
    if (value.type != kv::reg_type::kSz && value.type != kv::reg_type::kExpandSz)
      return "<not a string>";
    // Registry data may carry its terminating NUL, so the text is cut at the first one. Without a
    // NUL, find() returns npos and substr() keeps the whole value.
    return value.data.substr(0, value.data.find('\0'));
  }

  // Declared before machine_ and so destroyed after it: the temporary directory outlives the
  // machine that was given its path.
  kvtest::TempDir temp_;
  std::unique_ptr<kv::SimulatedMachine> machine_;
};

TEST_F(DemoProfileTest, OpensAsRussian64BitWorkstationWithAdministratorRights) {
  kv::System& system = platform().system;
  EXPECT_EQ(system.ComputerName(), "WS-KOLESOV");
  EXPECT_EQ(system.UserName(256), "kolesov");
  EXPECT_TRUE(system.IsWow64());
  EXPECT_TRUE(system.IsUserAdministrator());
  EXPECT_EQ(platform().codepages.AnsiCodePage(), 1251u);
  EXPECT_EQ(platform().codepages.OemCodePage(), 866u);
  EXPECT_EQ(system.NumberOfProcessors(), 8u);
  // Exactly 32643 MiB (32643 * 1048576). The figure does not fit in 32 bits, so it also shows that
  // the total is not truncated.
  EXPECT_EQ(system.GlobalMemoryStatus().total_phys, 34228666368u);
}

// Each row is one lookup through ReadString(), with the expected text or a marker. Rows that
// repeat a path with k64 check the 64-bit view against the default one, which the failure message
// calls view 32. For IEXPLORE.EXE the two views must give different paths.
TEST_F(DemoProfileTest, RegistryAnswersTheReportsInBothViews) {
  using kv::RegRoot;
  using kv::RegView;
  const RegRoot hklm = RegRoot::kLocalMachine;
  const RegRoot hkcu = RegRoot::kCurrentUser;
  struct Case {
    RegRoot root;
    const char* path;
    RegView view;
    const char* name;
    const char* expected;
  };
  // An empty name asks for the default value of the key, as in the App Paths rows. Expected texts
  // are compared in full, so the leading and doubled spaces of SystemStartOptions matter.
  const Case cases[] = {
      {hklm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", RegView::kDefault, "ProductName",
       "Windows 10 Pro"},
      {hklm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", RegView::k64, "ProductName",
       "Windows 10 Pro"},
      {hklm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", RegView::kDefault,
       "DefaultDomainName", "ZELVANT-DEMO"},
      {hklm, "SOFTWARE\\Microsoft\\Ole", RegView::kDefault, "EnableDCOM", "Y"},
      {hklm, "SOFTWARE\\Microsoft\\Internet Explorer", RegView::kDefault, "Version",
       "9.11.19041.0"},
      {hklm, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
       RegView::kDefault, "", "C:\\Program Files (x86)\\Internet Explorer\\IEXPLORE.EXE"},
      {hklm, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", RegView::k64,
       "", "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"},
      {hklm, "SOFTWARE\\Microsoft\\DataAccess", RegView::kDefault, "FullInstallVer",
       "6.3.9600.16384"},
      // The Jet driver is 32-bit only.
      {hklm, "SOFTWARE\\ODBC\\ODBCINST.INI\\Microsoft Access Driver (*.mdb)", RegView::kDefault,
       "DriverODBCVer", "02.50"},
      {hklm, "SOFTWARE\\ODBC\\ODBCINST.INI\\Microsoft Access Driver (*.mdb)", RegView::k64,
       "DriverODBCVer", "<missing>"},
      {hklm, "SOFTWARE\\ODBC\\ODBCINST.INI\\SQL Server", RegView::kDefault, "DriverODBCVer",
       "03.50"},
      {hklm, "SOFTWARE\\Microsoft\\MSSQLServer\\MSSQLServer\\CurrentVersion", RegView::kDefault,
       "CurrentVersion", "15.0.2000.5"},
      {hklm, "SOFTWARE\\Microsoft\\Microsoft SQL Server\\Instance Names\\SQL", RegView::kDefault,
       "MSSQLSERVER", "MSSQL15.MSSQLSERVER"},
      {hklm, "SOFTWARE\\Microsoft\\Microsoft SQL Server\\MSSQL15.MSSQLSERVER\\Setup",
       RegView::kDefault, "PatchLevel", "15.0.4153.1"},
      {hklm, "SOFTWARE\\Microsoft\\MSSQLServer\\Client\\ConnectTo", RegView::kDefault, "PLMSRV",
       "DBMSSOCN,srv-plm01.zelvant-demo.local,1433"},
      {hklm, "SYSTEM\\CurrentControlSet\\Control", RegView::kDefault, "SystemStartOptions",
       " NOEXECUTE=OPTIN  FVEBOOT=2637824  NOVGA"},
      {hklm, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", RegView::kDefault,
       "ProcessorNameString", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
      {hklm, "HARDWARE\\DESCRIPTION\\System\\BIOS", RegView::kDefault, "BaseBoardProduct",
       "0KWVT8"},
      {hklm, "HARDWARE\\DEVICEMAP\\SERIALCOMM", RegView::kDefault, "\\Device\\Serial0", "COM1"},
      // SystemBiosVersion is a multi-string, as on most machines.
      {hklm, "HARDWARE\\DESCRIPTION\\System", RegView::kDefault, "SystemBiosVersion",
       "<not a string>"},
      {hkcu, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
       RegView::kDefault, "Personal", "C:\\Users\\kolesov\\Documents"},
      {hkcu, "Control Panel\\International", RegView::kDefault, "sShortDate", "dd.MM.yyyy"},
      {hkcu, "Network\\P", RegView::kDefault, "RemotePath", "\\\\srv-files01\\Projects"},
  };
  for (const Case& c : cases) {
    // Non-fatal, so one wrong value does not hide the rows after it.
    EXPECT_EQ(ReadString(c.root, c.path, c.view, c.name), c.expected)
        << c.path << " \"" << c.name << "\" view " << (c.view == RegView::k64 ? 64 : 32);
  }
}

// For the table only the type of each value is checked, in both views. The contents are checked
// once, at the end, for InstalledInstances.
TEST_F(DemoProfileTest, SqlServerMultiStringsAndDwordsReadAsTheReportsExpect) {
  struct Case {
    const char* path;
    const char* name;
    uint32_t type;
  };
  const Case cases[] = {
      {"SOFTWARE\\Microsoft\\MSSQLServer\\Client\\SNI15.0", "ProtocolOrder",
       kv::reg_type::kMultiSz},
      {"SOFTWARE\\Microsoft\\Microsoft SQL Server", "InstalledInstances", kv::reg_type::kMultiSz},
      {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "EnableLUA",
       kv::reg_type::kDword},
      {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\NoExecuteState",
       "LastNoExecuteRadioButtonState", kv::reg_type::kDword},
      {"SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProf"
       "ile",
       "EnableFirewall", kv::reg_type::kDword},
  };
  for (const Case& c : cases) {
    for (kv::RegView view : {kv::RegView::kDefault, kv::RegView::k64}) {
      std::unique_ptr<kv::RegistryKey> key;
      // Opened with kAllAccess, unlike the read-only lookups elsewhere in this fixture, so the
      // profile must grant full access to these keys in both views.
      ASSERT_TRUE(
          platform()
              .registry
              .OpenKey(kv::RegRoot::kLocalMachine, c.path, view, kv::RegAccess::kAllAccess, &key)
              .ok())
          << c.path;
      kv::RegValue value;
      ASSERT_TRUE(key->QueryValue(c.name, &value).ok()) << c.path << " " << c.name;
      EXPECT_EQ(value.type, c.type) << c.path << " " << c.name;
    }
  }
  std::unique_ptr<kv::RegistryKey> key;
  ASSERT_TRUE(platform()
                  .registry
                  .OpenKey(kv::RegRoot::kLocalMachine, "SOFTWARE\\Microsoft\\Microsoft SQL Server",
                           kv::RegView::kDefault, kv::RegAccess::kRead, &key)
                  .ok());
  kv::RegValue instances;
  ASSERT_TRUE(key->QueryValue("InstalledInstances", &instances).ok());
  // The length is spelled out because the text holds NULs: 11 letters, a NUL, 7 letters, a NUL and
  // the closing NUL make 21. Built from the bare literal, the string would stop at the first NUL
  // and hold only MSSQLSERVER.
  EXPECT_EQ(instances.data, std::string("MSSQLSERVER\0ZELVANT\0\0", 21));
}

// Walks the uninstall key once per view, counts the entries that have a display name and then
// looks for one program known to belong to that view.
TEST_F(DemoProfileTest, EachViewListsAtLeastThirtyInstalledPrograms) {
  const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  for (kv::RegView view : {kv::RegView::kDefault, kv::RegView::k64}) {
    std::unique_ptr<kv::RegistryKey> key;
    ASSERT_TRUE(
        platform()
            .registry
            .OpenKey(kv::RegRoot::kLocalMachine, uninstall, view, kv::RegAccess::kRead, &key)
            .ok());
    int named = 0;
    std::vector<std::string> names;
    for (const std::string& sub : key->SubkeyNames()) {
      std::unique_ptr<kv::RegistryKey> entry;
      // The entry has to be opened in the same view as its parent. A name listed in one view need
      // not exist in the other, and the open would then fail.
      ASSERT_TRUE(platform()
                      .registry
                      .OpenKey(kv::RegRoot::kLocalMachine, uninstall + "\\" + sub, view,
                               kv::RegAccess::kRead, &entry)
                      .ok());
      kv::RegValue name;
      // Entries without a DisplayName, or with one that is not a plain string, are allowed but do
      // not count towards the thirty.
      if (entry->QueryValue("DisplayName", &name).ok() && name.type == kv::reg_type::kSz) {
        ++named;
        // The raw data is kept with its terminating NUL, so the searches below must include it:
        // both names are 17 characters long, and the explicit length 18 adds the NUL. Without it,
        // find() would not match.
        names.push_back(name.data);
      }
    }
    EXPECT_GE(named, 30) << "view " << (view == kv::RegView::k64 ? 64 : 32);
    // The views hold different programs, not one list seen twice.
    if (view == kv::RegView::kDefault) {
      EXPECT_NE(std::find(names.begin(), names.end(), std::string("Java 8 Update 281\0", 18)),
                names.end());
    } else {
      EXPECT_NE(std::find(names.begin(), names.end(), std::string("7-Zip 19.00 (x64)\0", 18)),
                names.end());
    }
  }
}

// Runs the first stage of every command in the table against the profile. It fails when the shell
// does not know the tool, or when a tool that is not built in gives output where none is expected,
// or none where some is.
TEST_F(DemoProfileTest, EveryConsoleCommandOfTheRunFindsItsTool) {
  // Outputs that are empty on the real machine: the English group name does
  // not exist on Russian Windows, and the user is a domain account; both
  // commands print their error on the error stream only.
  const std::vector<std::string> empty_on_purpose = {"(cmd)net_localgroup_as.txt",
                                                     "(cmd)Net_User_.txt"};
  kv::ShellEnvironment env{platform(), kProfile, "C:\\Users\\kolesov"};
  for (const kv::ConsoleCommand& c : kv::ConsoleCommands()) {
    // Adds the command to every failure message of this iteration, including those that print no
    // name themselves.
    SCOPED_TRACE(c.command);
    const std::string command = kv::ExpandUser(c.command, platform().system.UserName(256));
    std::vector<kv::ShellCommand> pipeline;
    ASSERT_TRUE(kv::ParseCmdLine(command, &pipeline).ok());
    // Only the first stage is run; later stages of a pipeline are parsed but not executed. The
    // first word is the tool and the rest are its arguments.
    const kv::ShellCommand& first = pipeline.front();
    const std::vector<std::string> args(first.words.begin() + 1, first.words.end());
    kv::StringSink out, err;
    kv::ToolStreams io{"", out, err};
    kv::RunShellTool(env, first.words.front(), args, io);
    // The error stream holds bytes of code page 866. They are converted to UTF-8 first, because
    // the Russian phrase searched for is a UTF-8 literal.
    const std::string err_text = platform().codepages.ToUtf8(err.data(), 866);
    // This is the Russian cmd.exe message for an unknown command. Other error output is allowed
    // here, as the two deliberately empty commands need.
    EXPECT_EQ(err_text.find("не является внутренней или внешней"), std::string::npos) << err_text;
    bool built_in = false;
    for (const kv::ShellTool& tool : kv::BuiltInShellTools()) {
      // Only the typed name is lowered, so a match depends on the built-in table holding
      // lower-case names.
      built_in = built_in || tool.name == platform().text.ToLower(first.words.front());
    }
    const bool expect_empty = std::find(empty_on_purpose.begin(), empty_on_purpose.end(),
                                        c.output_name) != empty_on_purpose.end();
    if (!built_in) {
      // Works in both directions: an unlisted command must print something, and a listed one must
      // print nothing. Built-in tools are left out, so their output is not judged here.
      EXPECT_EQ(out.data().empty(), expect_empty) << c.output_name;
    }
  }
}

// Reads the canned files directly, without the shell, and checks two things in each: that decoding
// from code page 866 gives the expected phrase, and that no line feed stands without its carriage
// return.
TEST_F(DemoProfileTest, ConsoleOutputsAreOemTextWithCrLf) {
  struct Case {
    const char* file;
    const char* phrase;
  };
  const Case cases[] = {
      {"systeminfo.out", "Имя узла:                         WS-KOLESOV\r\n"},
      {"ipconfig_all.out", "Настройка протокола IP для Windows"},
      {"net_localgroup_администраторы.out", "ZELVANT-DEMO\\kolesov"},
      {"sc_query_state_all.out", "1  STOPPED"},
      {"ping.out", "Статистика Ping для 10.20.1.15:"},
  };
  for (const Case& c : cases) {
    // The raw bytes are kept beside the decoded text, so the position reported for a bad line
    // break is an offset in the file itself.
    const std::string bytes = kvtest::ReadHostFile(kProfile + "/tools/" + c.file);
    const std::string text = platform().codepages.ToUtf8(bytes, 866);
    EXPECT_NE(text.find(c.phrase), std::string::npos) << c.file;
    // Every line break is CR LF, as a redirected console writes it.
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
      // The test at > 0 comes first so that a line feed at the very start fails without reading
      // before the string. In "a\r\nb\n" the feed at 2 passes and the one at 4 fails. Being fatal,
      // the check reports one bad break, not one for each line.
      ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << c.file << " at byte " << at;
    }
  }
}

TEST_F(DemoProfileTest, ComPlusCatalogueHoldsTheVendorApplications) {
  std::unique_ptr<kv::ComPlusCatalog> catalog;
  ASSERT_TRUE(platform().complus.CreateCatalog(&catalog).ok());
  std::unique_ptr<kv::ComPlusCollection> apps;
  ASSERT_TRUE(catalog->GetCollection("Applications", &apps).ok());
  // A COM+ collection has no items until it is populated, so this comes before Count() and Item().
  ASSERT_TRUE(apps->Populate().ok());
  std::vector<std::string> names;
  for (size_t i = 0; i < apps->Count(); ++i) {
    std::unique_ptr<kv::ComPlusObject> app;
    ASSERT_TRUE(apps->Item(i, &app).ok());
    // Item() reports success separately from the object it hands out, so the pointer is checked
    // before Name() is called on it.
    ASSERT_NE(app, nullptr);
    // Lowered so that the comparison ignores case; the names wanted below must therefore be
    // written in lower case.
    names.push_back(platform().text.ToLower(app->Name()));
  }
  for (const char* wanted :
       {"zelvant applications", "brakwell server applications", "zelvant sync"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
}

}  // namespace
