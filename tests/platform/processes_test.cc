// The processes port of the simulated machine: real kvinta-shell children.

#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/posix_processes.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

// In this raw string the doubled backslash before KV_Temp really is two characters. Creating the
// folder, making it current and redirecting into it must all accept such a path.
constexpr char kWorkspace[] = R"(C:\Users\user\AppData\Local\Temp\\KV_Temp)";

// True for anything stat can reach, folders included; any error counts as absent.
bool HostFileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Polls until the host file holds want; a generous limit keeps slow
// (sanitizer) builds green without making the test depend on timing.
bool WaitForContent(const std::string& path, const std::string& want) {
  // A steady clock, so setting the system time during a run can neither cut the wait short nor
  // prolong it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // The whole content is compared. A file that exists but is only partly written keeps the loop
    // going.
    if (HostFileExists(path) && kvtest::ReadHostFile(path) == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Opens a machine whose current directory is the workspace, with a canned ipconfig output in the
// profile's tools folder. Commands go in through processes(), and their effects are checked on
// host files through Host(). The folder and the tool output are prepared before the machine is
// opened.
class ProcessesTest : public testing::Test {
 protected:
  void SetUp() override {
    builder_.Folder(kWorkspace);
    // The text every successful ipconfig in these tests is expected to produce.
    kvtest::WriteHostFile(builder_.profile_dir() + "/tools/ipconfig.out", "Windows IP\r\n");
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    ASSERT_TRUE(machine_->platform().files.SetCurrentDirectory(kWorkspace).ok());
  }
  std::string Host(const std::string& name) {
    return builder_.HostPath(std::string(kWorkspace) + "\\" + name);
  }
  Processes& processes() { return machine_->platform().processes; }

  // Declared before machine_, so it is destroyed after it and the profile's builder outlives the
  // machine opened from it.
  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
};

TEST_F(ProcessesTest, StartHiddenRunsDetachedAndLeavesNoChild) {
  ASSERT_TRUE(processes()
                  .StartHidden("cmd /c ipconfig /all > " + std::string(kWorkspace) +
                               "\\(cmd)ipconfig_all.txt")
                  .ok());
  // The process it started is reaped already; the worker is not our child.
  int status = 0;
  // With WNOHANG a child that is still running would give 0. Only -1 with ECHILD means that this
  // process has no children at all.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // StartHidden does not wait for the command, so the output has to be polled for.
  EXPECT_TRUE(WaitForContent(Host("(cmd)ipconfig_all.txt"), "Windows IP\r\n"));
}

TEST_F(ProcessesTest, RunsInTheProgramsCurrentDirectory) {
  int exit_code = -1;
  // The relative name must resolve against the directory set through the machine's files port in
  // SetUp, not against the directory the test was started in.
  ASSERT_TRUE(processes().RunAndWait("cmd /c ipconfig > relative.txt", &exit_code).ok());
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(kvtest::ReadHostFile(Host("relative.txt")), "Windows IP\r\n");
}

TEST_F(ProcessesTest, RunAndWaitReturnsTheExitStatus) {
  struct Case {
    const char* line;
    int exit_code;
  };
  // The failing cases differ in where they fail: an unknown command, a missing registry key, and a
  // pipe whose last command finds no match, since "Windows IP" does not contain "Linux".
  for (const Case& c : {Case{"cmd /c ipconfig > nul", 0}, Case{"cmd /c nosuchtool > x.txt", 1},
                        Case{R"(reg export HKLM\SOFTWARE\Missing m.reg)", 1},
                        Case{"cmd /c ipconfig | findstr Linux", 1}}) {
    int exit_code = -1;
    ASSERT_TRUE(processes().RunAndWait(c.line, &exit_code).ok()) << c.line;
    EXPECT_EQ(exit_code, c.exit_code) << c.line;
  }
  // The redirection creates its target even though the command is unknown, while a failed export
  // leaves no file behind.
  EXPECT_TRUE(HostFileExists(Host("x.txt")));
  EXPECT_FALSE(HostFileExists(Host("m.reg")));
}

TEST_F(ProcessesTest, CommandLineNeverReachesAHostShell) {
  int exit_code = -1;
  // Inside the quotes the semicolon belongs to the file name. A host shell would run the part
  // after & and the one in $( ), and each would leave a file that the loop below looks for.
  const std::string line =
      R"(cmd /c ipconfig > "a;touch pwned.txt" & touch pwned2.txt $(touch pwned3.txt))";
  ASSERT_TRUE(processes().RunAndWait(line, &exit_code).ok());
  EXPECT_EQ(kvtest::ReadHostFile(Host("a;touch pwned.txt")), "Windows IP\r\n");
  for (const char* name : {"pwned.txt", "pwned2.txt", "pwned3.txt"}) {
    EXPECT_FALSE(HostFileExists(Host(name))) << name;
  }
}

TEST(PosixProcesses, ReportsAShellThatCannotStart) {
  kvtest::TempDir temp;
  PosixProcesses::Launch launch;
  launch.shell_path = temp.path() + "/no-such-shell";
  PosixProcesses processes(launch);
  // Both ways of launching must report the failure in their Status, and not as an exit code of a
  // command that never ran.
  EXPECT_FALSE(processes.StartHidden("cmd /c set").ok());
  int exit_code = 0;
  EXPECT_FALSE(processes.RunAndWait("cmd /c set", &exit_code).ok());
}

TEST(PosixProcesses, ShellReportsAMachineItCannotOpen) {
  kvtest::TempDir temp;
  PosixProcesses::Launch launch;
  launch.shell_path = kvtest::ShellPath();
  launch.profile_dir = temp.path() + "/missing-profile";
  PosixProcesses processes(launch);
  // Starts at 0, so the non-zero value checked at the end must come from the shell.
  int exit_code = 0;
  // The shell starts but cannot open the machine: its exit status says so.
  ASSERT_TRUE(processes.RunAndWait("cmd /c set", &exit_code).ok());
  EXPECT_NE(exit_code, 0);
}

TEST(PosixProcesses, DefaultShellIsBesideTheProgram) {
  // An empty Launch names no shell, so the path is derived from the running program, which the
  // test finds on its own through /proc/self/exe.
  PosixProcesses processes(PosixProcesses::Launch{});
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(processes.shell_path(), (self.parent_path() / "kvinta-shell").string());
}

}  // namespace
}  // namespace kv
