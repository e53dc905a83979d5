// kvinta-shell's command running and tools, in process, against small
// machine profiles.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "console_tools/shell_runner.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

// Ends in a backslash, so joining it to another name with a separator gives the doubled backslash
// seen in kWorkspace.
constexpr char kTemp[] = R"(C:\Users\user\AppData\Local\Temp\)";
// The workspace as the program builds it, doubled backslash included.
constexpr char kWorkspace[] = R"(C:\Users\user\AppData\Local\Temp\\KV_Temp)";

// What one command line left behind. raw_out keeps the exact bytes for comparison with prepared
// tool output, while out and err are decoded so that Russian messages can be compared as UTF-8.
struct RunResult {
  int exit_code = 0;
  std::string out;  // decoded from the OEM code page
  std::string err;
  std::string raw_out;
};

RunResult RunLine(SimulatedMachine& machine, const std::string& line,
                  const std::string& cwd = kWorkspace) {
  // The environment and both sinks are new for each call, so what a later line can see of an
  // earlier one is what it left on the machine, such as files in the workspace.
  ShellEnvironment env{machine.platform(), machine.profile_dir(), cwd};
  StringSink out, err;
  RunResult result;
  result.exit_code = RunCommandLine(env, line, out, err);
  CodePages& cp = machine.platform().codepages;
  result.raw_out = out.data();
  result.out = cp.ToUtf8(out.data(), cp.OemCodePage());
  result.err = cp.ToUtf8(err.data(), cp.OemCodePage());
  return result;
}

// Code page 866 is fixed here, whereas RunLine decodes with the machine's own OEM page. Tests that
// use both rely on the two being the same.
std::string Oem(SimulatedMachine& machine, const std::string& utf8) {
  return machine.platform().codepages.FromUtf8(utf8, 866);
}

// Base for tests that run command lines on a simulated machine. A test first describes the machine
// through builder_, then calls Open, then runs lines. The fixture owns the machine, so the
// reference from Open stays valid until the next Open or the end of the test.
class ShellTest : public testing::Test {
 protected:
  void SetUp() override { builder_.Folder(kWorkspace); }

  SimulatedMachine& Open() {
    machine_ = builder_.Open();
    EXPECT_NE(machine_, nullptr);
    return *machine_;
  }
  // Puts a file into the profile's tools folder. NAME.out holds output to be printed for a
  // command; a file without that ending can be an executable, as echoargs below.
  void Tool(const std::string& file, const std::string& bytes) {
    kvtest::WriteHostFile(builder_.profile_dir() + "/tools/" + file, bytes);
  }
  // Reads a workspace file from the host's disk, past the shell, so the bytes come back without
  // any decoding.
  std::string Workspace(const std::string& name) {
    return kvtest::ReadHostFile(builder_.HostPath(std::string(kWorkspace) + "\\" + name));
  }
  bool WorkspaceHas(const std::string& name) {
    struct stat st;
    // Asks the host's file system directly, which tells an empty file from a missing one.
    return ::stat(builder_.HostPath(std::string(kWorkspace) + "\\" + name).c_str(), &st) == 0;
  }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
};

TEST_F(ShellTest, RedirectsCannedOutputIntoTheTargetUnchanged) {
  const std::string oem = "\x8f\xe0\xae\xe6\xa5\xe1\xe1\xae\xe0\r\n";  // "Процессор" in 866
  Tool("systeminfo.out", oem);
  SimulatedMachine& m = Open();
  // Runs from the temp folder, not the workspace, so the file can land in the right place only
  // through the full path of the target.
  RunResult r =
      RunLine(m, "cmd /c systeminfo > " + std::string(kWorkspace) + "\\(cmd)systeminfo.txt", kTemp);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.raw_out, "");
  // Compared as bytes: the redirection must not convert the code page or the line ends.
  EXPECT_EQ(Workspace("(cmd)systeminfo.txt"), oem);
}

TEST_F(ShellTest, UnknownToolLeavesEmptyFileAndMessage) {
  SimulatedMachine& m = Open();
  RunResult r = RunLine(m, "cmd /c sqlcmd /L > " + std::string(kWorkspace) + "\\(cmd)sqlcmd.txt");
  EXPECT_EQ(r.exit_code, 1);
  // The target is created even though the command is not found, so an empty file stays behind. The
  // message is not in it because only standard output was redirected.
  EXPECT_TRUE(WorkspaceHas("(cmd)sqlcmd.txt"));
  EXPECT_EQ(Workspace("(cmd)sqlcmd.txt"), "");
  EXPECT_EQ(r.err,
            "\"sqlcmd\" не является внутренней или внешней\r\n"
            "командой, исполняемой программой или пакетным файлом.\r\n");
}

TEST_F(ShellTest, RedirectionIntoMissingFolderDoesNotRunTheTool) {
  Tool("ipconfig.out", "x");
  SimulatedMachine& m = Open();
  RunResult r = RunLine(m, R"(cmd /c ipconfig > C:\NoSuchFolder\out.txt)");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(r.err.empty());
  // The prepared "x" must not show up here either: when the target cannot be opened, the output is
  // not sent to the console instead.
  EXPECT_EQ(r.raw_out, "");
}

TEST_F(ShellTest, RelativeTargetAppendErrorStreamAndEnvironment) {
  Tool("ipconfig.out", "A\r\n");
  SimulatedMachine& m = Open();
  EXPECT_EQ(RunLine(m, "cmd /c ipconfig >Kvinta_CAB.txt").exit_code, 0);
  EXPECT_EQ(RunLine(m, "cmd /c ipconfig >> Kvinta_CAB.txt").exit_code, 0);
  // The first line creates the file through > and the second adds to it through >>, hence the text
  // twice. The relative name is resolved against the workspace, RunLine's default folder.
  EXPECT_EQ(Workspace("Kvinta_CAB.txt"), "A\r\nA\r\n");
  // %TEMP% is expanded by cmd; the stream 2 goes where it is sent.
  EXPECT_EQ(RunLine(m, R"(cmd /c nosuch > %TEMP%\\KV_Temp\o.txt 2>&1)").exit_code, 1);
  // The file holds OEM bytes, so the text searched for has to be converted as well.
  EXPECT_NE(Workspace("o.txt").find(Oem(m, "не является")), std::string::npos);
  // Sending stream 2 to nul throws the message away instead of making a file of that name.
  EXPECT_EQ(RunLine(m, "cmd /c nosuch 2> nul").err, "");
}

TEST_F(ShellTest, ChoosesTheMostSpecificCannedOutput) {
  Tool("net.out", "net\r\n");
  Tool("net_share.out", "share\r\n");
  Tool("net_localgroup_администраторы.out", "admins\r\n");
  Tool("ipconfig_all.out", "all\r\n");
  // Gives the path-like lines at the end a real file to name; they must still fail.
  Tool("secret.out", "secret\r\n");
  SimulatedMachine& m = Open();
  struct Case {
    const char* line;
    const char* out;
  };
  // The file name is made of the command's words in lower case, joined by underscores, without
  // .exe or the slash of a switch. The longest match wins: "NET SHARE extra" has no file of its
  // own and falls back to net_share.out, and "net view" falls back to net.out.
  for (const Case& c :
       {Case{"cmd /c net share", "share\r\n"}, Case{"cmd /c NET SHARE extra", "share\r\n"},
        Case{"cmd /c net view", "net\r\n"},
        Case{"cmd /c Net LocalGroup Администраторы", "admins\r\n"},
        Case{"cmd /c ipconfig /all", "all\r\n"}, Case{"cmd /c ipconfig.exe /ALL", "all\r\n"}}) {
    RunResult r = RunLine(m, c.line);
    EXPECT_EQ(r.exit_code, 0) << c.line;
    EXPECT_EQ(r.raw_out, c.out) << c.line;
  }
  // A command line cannot reach files outside tools/ by naming a path.
  for (const char* line :
       {R"(cmd /c ..\tools\secret)", "cmd /c tools/secret", "cmd /c .out", R"(cmd /c C:\secret)"}) {
    RunResult r = RunLine(m, line);
    EXPECT_EQ(r.exit_code, 1) << line;
    EXPECT_EQ(r.raw_out, "") << line;
  }
}

TEST_F(ShellTest, PipeIntoFindstrKeepsLinesWithAnyWord) {
  // The words "query state= all" lead to query_state_all in the file name, so the equals sign is
  // dropped. The last line has no line end on purpose; findstr must add one.
  Tool("sc_query_state_all.out",
       "SERVICE_NAME: a\r\nDISPLAY_NAME: Alpha\r\n        STATE              : 4  RUNNING\r\n"
       "        TYPE               : 20\r\ndisplay_name: lower\r\nlast STATE");
  SimulatedMachine& m = Open();
  RunResult r =
      RunLine(m, std::string("cmd /c SC QUERY state= all |findstr \"DISPLAY_NAME STATE\" > ") +
                     kWorkspace + "\\(cmd)sc_query_all.txt");
  EXPECT_EQ(r.exit_code, 0);
  // Words separated by spaces are alternatives, so a line with either one is kept. Case counts
  // without /I, which is why "display_name: lower" is missing here and present in the next run.
  EXPECT_EQ(Workspace("(cmd)sc_query_all.txt"),
            "DISPLAY_NAME: Alpha\r\n        STATE              : 4  RUNNING\r\nlast STATE\r\n");

  r = RunLine(m, "cmd /c sc query state= all | findstr /I \"display_name\"");
  EXPECT_EQ(r.raw_out, "DISPLAY_NAME: Alpha\r\ndisplay_name: lower\r\n");
  // /C: takes the text as one phrase, spaces included, instead of splitting it into words.
  r = RunLine(m, "cmd /c sc query state= all | findstr /C:\"4  RUNNING\"");
  EXPECT_EQ(r.raw_out, "        STATE              : 4  RUNNING\r\n");
  // No matching line gives exit code 1, and the pipeline returns the code of its last command.
  EXPECT_EQ(RunLine(m, "cmd /c sc query state= all | findstr nothing").exit_code, 1);
}

TEST_F(ShellTest, FindstrMatchesCyrillicIgnoringCaseAndRejectsBadSwitches) {
  SimulatedMachine& m = Open();
  // Written after Open because Oem needs the machine's code pages; the tool file is still found
  // when the line runs.
  Tool("net_localgroup.out", Oem(m, "*Администраторы\r\n*Пользователи\r\n"));
  RunResult r = RunLine(m, "cmd /c net localgroup | findstr /I АДМИН");
  EXPECT_EQ(r.out, "*Администраторы\r\n");
  // Without /I the capitals do not match. Code 1 means nothing was found; the unknown switch and
  // the empty search text below give 2.
  EXPECT_EQ(RunLine(m, "cmd /c net localgroup | findstr АДМИН").exit_code, 1);
  EXPECT_EQ(RunLine(m, "cmd /c net localgroup | findstr /Q x").exit_code, 2);
  EXPECT_EQ(RunLine(m, "cmd /c net localgroup | findstr \"\"").exit_code, 2);
}

TEST_F(ShellTest, SetPrintsTheMachineEnvironmentSorted) {
  builder_.Set("Environment", "ZELVANT_HOME", R"(C:\Zelvant)");
  builder_.Set("Environment", "aaa_first", "1");
  SimulatedMachine& m = Open();
  RunResult r = RunLine(m, "cmd /c set");
  EXPECT_EQ(r.exit_code, 0);
  // rfind with position 0 tests for a prefix. aaa_first comes before COMPUTERNAME only if sorting
  // ignores case, since in plain byte order capitals come first.
  EXPECT_EQ(r.out.rfind("aaa_first=1\r\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("COMPUTERNAME=WS-TEST\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("USERNAME=user\r\n"), std::string::npos);
  EXPECT_LT(r.out.find("TEMP="), r.out.find("ZELVANT_HOME="));
  // ZELVANT_HOME=C:\Zelvant has 23 characters, and the line end makes 25, so this compares the
  // whole last line.
  EXPECT_EQ(r.out.substr(r.out.size() - 25), "ZELVANT_HOME=C:\\Zelvant\r\n");

  // The argument is a prefix compared without regard to case: zel finds ZELVANT_HOME.
  r = RunLine(m, "cmd /c set zel");
  EXPECT_EQ(r.out, "ZELVANT_HOME=C:\\Zelvant\r\n");
  r = RunLine(m, "cmd /c set NOPE");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Переменная среды NOPE не определена\r\n");
}

TEST_F(ShellTest, CaclsPrintsAlignedEntries) {
  builder_.Folder(R"(C:\Program Files\Zelvant\Velmar)");
  builder_.Folder(R"(C:\Data)");
  // The entries are separated by a bar, and the path is in lower case while the test asks for
  // C:\DATA\, so the lookup must ignore case and a final backslash. The Velmar folder has no entry
  // and gets the default list.
  builder_.Set("Acl", R"(c:\data)", R"(BUILTIN\Администраторы:F | Все:R)");
  SimulatedMachine& m = Open();
  // cacls reads its arguments by the C runtime's rules: the folder's final
  // backslash reaches it only doubled before the closing quote...
  RunResult r = RunLine(m, R"(cmd /c cacls "C:\Program Files\Zelvant\\Velmar\\")");
  EXPECT_EQ(r.exit_code, 0);
  const std::string path = R"(C:\Program Files\Zelvant\Velmar\)";
  const std::string pad(path.size() + 1, ' ');
  // The doubled backslash in the middle of the path is printed as one, while the final one is
  // kept.
  EXPECT_EQ(r.out, path + " BUILTIN\\Администраторы:(OI)(CI)F\r\n" + pad +
                       "NT AUTHORITY\\SYSTEM:(OI)(CI)F\r\n" + pad +
                       "BUILTIN\\Пользователи:(OI)(CI)R\r\n\r\n");

  r = RunLine(m, R"(cmd /c cacls C:\DATA\)");
  EXPECT_EQ(r.out, "C:\\DATA\\ BUILTIN\\Администраторы:F\r\n         Все:R\r\n\r\n");

  // ...a single one escapes the quote, and cacls gets a path with a quote.
  r = RunLine(m, R"(cmd /c cacls "C:\Program Files\Zelvant\\Velmar\")");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(ShellTest, CaclsReportsMissingPathsAndBadUse) {
  SimulatedMachine& m = Open();
  // C:\Users exists as a parent of the workspace, so only the last name is missing and the file
  // message is expected. In the next case the parent folders are missing too, which gives the path
  // message. Both go to standard output.
  RunResult r = RunLine(m, R"(cmd /c cacls "C:\Users\Nothing")");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Не удается найти указанный файл.\r\n");
  r = RunLine(m, R"(cmd /c cacls C:\No\Such\Folder)");
  EXPECT_EQ(r.out, "Системе не удается найти указанный путь.\r\n");
  EXPECT_EQ(RunLine(m, "cmd /c cacls").exit_code, 1);
  // Switches that would change the access list are refused.
  EXPECT_EQ(RunLine(m, R"(cmd /c cacls C:\ /E /G x:F)").exit_code, 1);
}

class RegExportTest : public ShellTest {
 protected:
  void SetUp() override {
    // The base SetUp must run as well, since it creates the workspace the exports are written to.
    ShellTest::SetUp();
    // The ORACLE key exists in both views with different data, so the exported text shows which
    // view was read.
    builder_.Registry(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\ORACLE]\r\n\"Home\"=\"C:\\\\ora32\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\r\n\"Home\"=\"C:\\\\ora64\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Control Panel\\International]\r\n\"sLanguage\"=\"RUS\"\r\n");
  }
  std::string Decode(SimulatedMachine& m, const std::string& utf16) {
    // Returns a marker text instead of failing, so a file without the mark fails the caller's
    // search for the expected text.
    if (utf16.substr(0, 2) != "\xFF\xFE") return "(no byte-order mark)";
    return m.platform().codepages.ToUtf8(utf16.substr(2), code_page::kUtf16Le);
  }
};

TEST_F(RegExportTest, ExportsThe32BitViewUnlessAsked) {
  SimulatedMachine& m = Open();
  // These lines start with reg itself, without cmd /c, so they take the path on which no
  // redirection or pipe is recognised.
  RunResult r = RunLine(m, std::string(R"(reg export "HKEY_LOCAL_MACHINE\SOFTWARE\ORACLE" ")") +
                               kWorkspace + R"(\ORACLE.txt")");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Операция успешно завершена.\r\n");
  std::string text = Decode(m, Workspace("ORACLE.txt"));
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u) << text;
  // Without a /reg switch the 32-bit data must be exported, although the key path does not mention
  // WOW6432Node.
  EXPECT_NE(text.find("ora32"), std::string::npos) << text;

  r = RunLine(m, R"(reg export HKLM\SOFTWARE\ORACLE ora64.reg /reg:64)");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(Decode(m, Workspace("ora64.reg")).find("ora64"), std::string::npos);
}

TEST_F(RegExportTest, MissingKeyWritesNoFile) {
  SimulatedMachine& m = Open();
  RunResult r = RunLine(
      m, std::string(R"(reg export "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\MSSQLServer" ")") +
             kWorkspace + R"(\MSSQLServer.txt")");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "ОШИБКА: Не удается найти указанный раздел или параметр реестра.\r\n");
  // Unlike a cmd redirection, reg export must not leave an empty file when the key is not found.
  EXPECT_FALSE(WorkspaceHas("MSSQLServer.txt"));
}

TEST_F(RegExportTest, RejectsBadUse) {
  SimulatedMachine& m = Open();
  // In order: no file name, an unknown root, an unknown switch, an operation other than export,
  // and no operation at all.
  for (const char* line : {"reg export HKLM\\SOFTWARE\\ORACLE", "reg export HKXX\\A a.reg",
                           "reg export HKLM\\SOFTWARE\\ORACLE a.reg /z", "reg query HKLM", "reg"}) {
    RunResult r = RunLine(m, line);
    EXPECT_EQ(r.exit_code, 1) << line;
    EXPECT_EQ(r.err.rfind("ОШИБКА: ", 0), 0u) << line << ": " << r.err;
  }
  // Two of the lines name a.reg, so the arguments must be checked before the file is created.
  EXPECT_FALSE(WorkspaceHas("a.reg"));
}

TEST_F(RegExportTest, AsksBeforeOverwriting) {
  builder_.File(std::string(kWorkspace) + "\\intl.reg", "old");
  SimulatedMachine& m = Open();
  const std::string line = R"(reg export "HKCU\Control Panel\International" intl.reg)";
  RunResult r = RunLine(m, line);  // no answer on standard input: no
  EXPECT_EQ(r.exit_code, 1);
  // The refusal must leave the old content as it was; /y then overwrites without asking.
  EXPECT_EQ(Workspace("intl.reg"), "old");
  r = RunLine(m, line + " /y");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(Decode(m, Workspace("intl.reg")).find("RUS"), std::string::npos);
}

TEST_F(ShellTest, RunsTheProfilesExecutableWithArgumentsAndInput) {
  // The script prints each argument in brackets, copies its input, writes to stream 2 and ends
  // with code 3, so one run shows whether arguments, both output streams, input and exit code get
  // through.
  Tool("echoargs",
       "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\necho\ncat\necho oops >&2\nexit "
       "3\n");
  ::chmod((builder_.profile_dir() + "/tools/echoargs").c_str(), 0755);
  Tool("lines.out", "piped\r\n");
  SimulatedMachine& m = Open();
  RunResult r = RunLine(m, R"(cmd /c lines | echoargs "a b" c;d > out.txt)");
  EXPECT_EQ(r.exit_code, 3);
  // "a b" stays one argument, and c;d is not split, as it would be if a host shell read the line
  // again. The piped text follows the script's own newline.
  EXPECT_EQ(Workspace("out.txt"), "[a b][c;d]\npiped\r\n");
  EXPECT_EQ(r.err, "oops\n");
}

TEST(ShellOptions, ParsesTheShellsArguments) {
  ShellOptions options;
  std::string error;
  ASSERT_TRUE(
      ParseShellOptions({"--machine", "/m", "--temp", "/t", "--cwd", R"(C:\W)", "--", "cmd /c set"},
                        &options, &error));
  EXPECT_EQ(options.machine_dir, "/m");
  EXPECT_EQ(options.temp_dir, "/t");
  EXPECT_EQ(options.cwd, R"(C:\W)");
  EXPECT_EQ(options.command_line, "cmd /c set");

  // In order: no "--", two arguments after it, a switch without its value, an unknown switch, and
  // no command line. Exactly one argument must follow "--", so the caller has to pass the whole
  // command line as a single string.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"cmd /c set"},
                                              {"--", "a", "b"},
                                              {"--machine"},
                                              {"--x", "--", "a"},
                                              {"--temp", "/t"}}) {
    ShellOptions o;
    EXPECT_FALSE(ParseShellOptions(bad, &o, &error)) << bad.size();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace kv
