/*
 * Checks the console commands the collector starts: their exact command lines, their order, the
 * lines echoed to the log and the files they leave in the workspace. Processes go through a
 * recording wrapper that notes each start, while msinfo32 is seen as a shell request on the
 * simulated machine. Most tests only compare what was started; one lets the commands run with
 * prepared tool outputs and reads the resulting files. Profile values and tool outputs must be set
 * before Open, and options after it, because Open creates a new context.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collect/system/command_tables.h"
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
using ::testing::IsEmpty;
using ::testing::Not;

// The doubled backslash before KV_Temp is part of the expected text: command lines are compared as
// strings, so a path normalised to one backslash would not match.
constexpr char kWorkspace[] = "C:\\Users\\user\\AppData\\Local\\Temp\\\\KV_Temp\\";

using kvtest::RecordingProcesses;

// Holds the simulated machine and a platform in which only the process interface is replaced.
// Tests read the recorded starts from processes_, the log from context_ and the shell requests
// from machine_.
class ConsoleCommandSetTest : public ::testing::Test {
 protected:
  // May be called again to start over on the same profile.
  void Open(bool run_commands) {
    // Released from the user down to the used: the context refers to the platform, the platform to
    // the recorder, and the recorder to the machine's processes. Replacing machine_ first would
    // leave them pointing at a destroyed object.
    context_.reset();
    platform_.reset();
    processes_.reset();
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    Platform& p = machine_->platform();
    // The flag decides whether recorded commands are also run. Tests that compare command lines
    // pass false; the one that reads output files passes true.
    processes_ = std::make_unique<RecordingProcesses>(p.processes, run_commands);
    platform_ =
        std::make_unique<Platform>(kvtest::PlatformWith(p, {.processes = processes_.get()}));
    context_ = std::make_unique<kvtest::TestContext>(*platform_);
    const Status made = p.files.CreateDirectory(ctx().Workspace());
    // On a second Open the workspace left in the profile may still be there, so kAlreadyExists
    // counts as success.
    ASSERT_TRUE(made.ok() || made.code() == Status::Code::kAlreadyExists) << made.ToString();
  }
  CollectContext& ctx() { return context_->ctx(); }
  std::string WorkspaceBytes(const std::string& name) {
    return kvtest::ReadHostFile(builder_.HostPath(ctx().WorkspaceFile(name)));
  }
  // Tells an empty output file from one that was never created, which the content alone might not
  // show.
  bool InWorkspace(const std::string& name) {
    return machine_->platform().files.FileExists(ctx().WorkspaceFile(name));
  }

  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<RecordingProcesses> processes_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<kvtest::TestContext> context_;
};

TEST_F(ConsoleCommandSetTest, StartsEveryRowWithItsCommandLineAndEcho) {
  Open(false);
  RunConsoleCommandSet(ctx());

  struct Row {
    const char* command;
    const char* output;
  };
  // Listed in the order of starting, which is compared exactly. The plain SC QUERY starts before
  // the one with the pipe, although the log shows them the other way round.
  const std::vector<Row> rows = {
      {"systeminfo", "(cmd)systeminfo.txt"},
      {"ipconfig /all", "(cmd)ipconfig_all.txt"},
      {"TaskList /V /FO table", "(cmd)tasklist.txt"},
      {"set", "(cmd)set.txt"},
      {"netstat -a -b -n -o", "(cmd)netstat.txt"},
      {"SC QUERY", "(cmd)sc_query.txt"},
      {"SC QUERY state= all |findstr \"DISPLAY_NAME STATE\"", "(cmd)sc_query_all.txt"},
      {"net share", "(cmd)net_share.txt"},
      {"MakeCab /?", "(cmd)MakeCab.txt"},
      {"net view", "(cmd)net_view.txt"},
      {"net start", "(cmd)net_start.txt"},
      {"net use", "(cmd)net_use.txt"},
      {"net localgroup", "(cmd)net_localgroup.txt"},
      {"net localgroup /domain", "(cmd)net_localgroup_d.txt"},
      {"Net LocalGroup Администраторы", "(cmd)net_localgroup_a.txt"},
      {"Net LocalGroup Administrators", "(cmd)net_localgroup_as.txt"},
      {"NET USER", "(cmd)Net_User.txt"},
      {"NET USER \"user\" /DOMAIN", "(cmd)Net_User_d.txt"},
      {"NET USER \"user\"", "(cmd)Net_User_.txt"},
      {"Net Accounts", "(cmd)Net_Accounts.txt"},
      {"Net Statistics Workstation", "(cmd)Net_Statistics_Workstation.txt"},
      {"Net Statistics Server", "(cmd)Net_Statistics_Server.txt"},
      {"sqlcmd /L", "(cmd)sqlcmd.txt"},
  };
  std::vector<std::string> expected_lines;
  for (const Row& row : rows) {
    // The row "set" becomes cmd /c set > followed by the workspace path and (cmd)set.txt. The path
    // has no blank here and so stands without quotes.
    expected_lines.push_back(std::string("cmd /c ") + row.command + " > " + kWorkspace +
                             row.output);
  }
  EXPECT_THAT(processes_->started, ElementsAreArray(expected_lines));
  EXPECT_THAT(processes_->sleeps, IsEmpty());

  // The pipe row is echoed before the plain SC QUERY, both before either
  // starts; MakeCab is not echoed.
  EXPECT_THAT(
      context_->LogLines(),
      ElementsAre(
          "", "Команды консоли - cmd:", "systeminfo > (cmd)systeminfo.txt",
          "ipconfig /all > (cmd)ipconfig_all.txt", "TaskList /V /FO table > (cmd)tasklist.txt",
          "set > (cmd)set.txt", "netstat -a -b -n -o > (cmd)netstat.txt",
          "SC QUERY state= all |findstr \"DISPLAY_NAME STATE\" > (cmd)sc_query_all.txt",
          "SC QUERY > (cmd)sc_query.txt", "net share > (cmd)net_share.txt",
          "net view > (cmd)net_view.txt", "net start > (cmd)net_start.txt",
          "net use > (cmd)net_use.txt", "net localgroup > (cmd)net_localgroup.txt",
          "net localgroup /domain > (cmd)net_localgroup_d.txt",
          "Net LocalGroup Администраторы > (cmd)net_localgroup_a.txt",
          "Net LocalGroup Administrators > (cmd)net_localgroup_as.txt",
          "NET USER > (cmd)Net_User.txt", "NET USER \"user\" /DOMAIN > (cmd)Net_User_d.txt",
          "NET USER \"user\" > (cmd)Net_User_.txt", "Net Accounts > (cmd)Net_Accounts.txt",
          "Net Statistics Workstation > (cmd)Net_Statistics_Workstation.txt",
          "Net Statistics Server > (cmd)Net_Statistics_Server.txt", "sqlcmd /L > (cmd)sqlcmd.txt"));
  // Includes the blank line and the heading, not just the echoed commands.
  for (const LogParagraph& p : context_->log.paragraphs()) EXPECT_EQ(p.color, LogColor::kBlue);
  // msinfo32 is launched through the shell and not as a console process, so it would be missed by
  // the check of started; this list shows that it stays off unless its option is set.
  EXPECT_THAT(machine_->files().shell_requests(), IsEmpty());
}

TEST_F(ConsoleCommandSetTest, SettingsGateNetStatAndMsInfo32) {
  struct Case {
    bool netstat;
    bool msinfo32;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "netstat " << c.netstat << ", msinfo32 " << c.msinfo32);
    // A fresh Open in each round gives an empty recorder, log and machine, so the counts below
    // belong to one combination of options only.
    Open(false);
    context_->settings.Set(Option::kNetstat, c.netstat);
    context_->settings.Set(Option::kMsInfo32, c.msinfo32);
    RunConsoleCommandSet(ctx());

    const std::string netstat_line =
        std::string("cmd /c netstat -a -b -n -o > ") + kWorkspace + "(cmd)netstat.txt";
    const std::vector<std::string> log = context_->LogLines();
    if (c.netstat) {
      EXPECT_THAT(processes_->started, Contains(netstat_line));
      EXPECT_THAT(log, Contains("netstat -a -b -n -o > (cmd)netstat.txt"));
      // All 23 rows of the table above. Switching netstat off removes exactly one, giving 22, and
      // msinfo32 does not affect either number because it is not a console command.
      EXPECT_EQ(processes_->started.size(), 23u);
    } else {
      EXPECT_THAT(processes_->started, Not(Contains(netstat_line)));
      EXPECT_THAT(log, Not(Contains(HasSubstr("netstat"))));
      EXPECT_EQ(processes_->started.size(), 22u);
    }
    if (c.msinfo32) {
      // Logged right after the heading, before the first console command.
      ASSERT_GE(log.size(), 4u);
      // Indexes 0 and 1 are the blank line and the heading.
      EXPECT_EQ(log[2], "MSinfo32 /nfo MSinfo32.nfo");
      EXPECT_EQ(log[3], "systeminfo > (cmd)systeminfo.txt");
      EXPECT_THAT(machine_->files().shell_requests(),
                  ElementsAre(std::string("msinfo32 /nfo ") + kWorkspace + "MSinfo32.nfo"));
    } else {
      EXPECT_THAT(log, Not(Contains(HasSubstr("MSinfo32"))));
      EXPECT_THAT(machine_->files().shell_requests(), IsEmpty());
    }
  }
}

TEST_F(ConsoleCommandSetTest, OutputsAreTheToolsOwnBytesInTheWorkspace) {
  // Deliberately not UTF-8: the file must hold the same bytes, so any conversion of the tool's
  // output on the way would show.
  const std::string systeminfo = "\x88\xac\xef \xe3\xa7\xab\xa0: WS-TEST\r\n";  // OEM 866
  kvtest::WriteHostFile(builder_.profile_dir() + "/tools/systeminfo.out", systeminfo);
  // Inside its quotes findstr takes the blank as a separator between two search words, so a line
  // is kept if it contains either DISPLAY_NAME or STATE. Of these four lines the second and the
  // fourth remain.
  kvtest::WriteHostFile(builder_.profile_dir() + "/tools/sc_query_state_all.out",
                        "SERVICE_NAME: a\r\nDISPLAY_NAME: A\r\n        TYPE : 20\r\n"
                        "        STATE : 4 RUNNING\r\n");
  // The two NET USER forms get different texts, so outputs swapped between the local and the
  // /DOMAIN command would be noticed.
  kvtest::WriteHostFile(builder_.profile_dir() + "/tools/net_user_user.out", "local user\r\n");
  kvtest::WriteHostFile(builder_.profile_dir() + "/tools/net_user_user_domain.out",
                        "domain user\r\n");
  Open(true);
  RunConsoleCommandSet(ctx());

  EXPECT_EQ(WorkspaceBytes("(cmd)systeminfo.txt"), systeminfo);
  // Only the pipe's filtered lines reach the file.
  EXPECT_EQ(WorkspaceBytes("(cmd)sc_query_all.txt"),
            "DISPLAY_NAME: A\r\n        STATE : 4 RUNNING\r\n");
  EXPECT_EQ(WorkspaceBytes("(cmd)Net_User_.txt"), "local user\r\n");
  EXPECT_EQ(WorkspaceBytes("(cmd)Net_User_d.txt"), "domain user\r\n");
  // A tool the machine does not have leaves an empty output file.
  EXPECT_TRUE(InWorkspace("(cmd)sqlcmd.txt"));
  EXPECT_EQ(WorkspaceBytes("(cmd)sqlcmd.txt"), "");
}

// Quotation marks within the name are dropped before it is put between quotes: a" & del x & "b
// becomes "a & del x & b". The name then stays a single argument, in which cmd reads & as text and
// not as the start of another command. The echoed line shows the same cleaned name.
TEST_F(ConsoleCommandSetTest, UserNameCannotLeaveItsQuotes) {
  builder_.Set("Machine", "UserName", "a\" & del x & \"b");
  Open(false);
  RunConsoleCommandSet(ctx());
  EXPECT_THAT(processes_->started, Contains(std::string("cmd /c NET USER \"a & del x & b\" > ") +
                                            kWorkspace + "(cmd)Net_User_.txt"));
  EXPECT_THAT(context_->LogLines(),
              Contains("NET USER \"a & del x & b\" /DOMAIN > (cmd)Net_User_d.txt"));
}

// This command is separate from the set: it writes neither a heading nor an echo, and the output
// path is passed as the argument of /t instead of by redirection.
TEST_F(ConsoleCommandSetTest, DxDiagStartsSilentlyIntoTheWorkspace) {
  Open(false);
  StartDxDiagCommand(ctx());
  EXPECT_THAT(processes_->started, ElementsAre(std::string("cmd /c dxdiag.exe /whql:off /t ") +
                                               kWorkspace + "DxDiag.txt"));
  EXPECT_THAT(context_->LogLines(), IsEmpty());
}

// The quotes enclose the complete path with its file name, and they are needed in all three forms:
// a tool argument, a redirection target and a shell request. Without them the path would break at
// the blank in "Ivan Petrov".
TEST_F(ConsoleCommandSetTest, WorkspacePathWithABlankIsQuoted) {
  builder_.Set("Folders", "Temp", "C:\\Users\\Ivan Petrov\\Temp");
  Open(false);
  context_->settings.Set(Option::kMsInfo32, true);
  StartDxDiagCommand(ctx());
  RunConsoleCommandSet(ctx());
  const std::string workspace = "C:\\Users\\Ivan Petrov\\Temp\\\\KV_Temp\\";
  ASSERT_GE(processes_->started.size(), 2u);
  // DxDiag comes first because its function is called before the set; systeminfo, the first row of
  // the set, follows.
  EXPECT_EQ(processes_->started[0],
            "cmd /c dxdiag.exe /whql:off /t \"" + workspace + "DxDiag.txt\"");
  EXPECT_EQ(processes_->started[1], "cmd /c systeminfo > \"" + workspace + "(cmd)systeminfo.txt\"");
  EXPECT_THAT(machine_->files().shell_requests(),
              ElementsAre("msinfo32 /nfo \"" + workspace + "MSinfo32.nfo\""));
}

}  // namespace
}  // namespace kv
