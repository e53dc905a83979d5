// System facts of a profile machine and of the host.

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using kvtest::MachineBuilder;

// Each fact is set to something other than what a machine would usually report, so a value that
// ignored machine.ini would show.
TEST(SystemTest, FactsComeFromMachineIni) {
  MachineBuilder builder;
  builder.Set("Machine", "ComputerName", "CAD-01")
      .Set("Machine", "UserName", "Иванов")
      .Set("Machine", "Administrator", "0")
      .Set("Machine", "Is64Bit", "0")
      .Set("Machine", "ShortDateFormat", "dd/MM/yy")
      .Set("Machine", "LongTimeFormat", "HH:mm:ss")
      .Set("Folders", "Windows", "D:\\WINNT")
      .Set("Folders", "Program", "D:\\Tools\\Kvinta.exe");
  std::unique_ptr<SimulatedMachine> machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  System& s = machine->platform().system;
  EXPECT_EQ(s.ComputerName(), "CAD-01");
  // 50 is the room in UTF-16 units, ample for six letters and a terminator.
  EXPECT_EQ(s.UserName(50), "Иванов");
  EXPECT_FALSE(s.IsUserAdministrator());
  EXPECT_FALSE(s.IsWow64());
  EXPECT_EQ(s.ShortDateFormat(), "dd/MM/yy");
  EXPECT_EQ(s.LongTimeFormat(), "HH:mm:ss");
  EXPECT_EQ(s.WindowsDirectory(), "D:\\WINNT");
  // Not set above: the system folder is derived from the Windows folder and must follow it to D:.
  EXPECT_EQ(s.SystemDirectory(), "D:\\WINNT\\system32");
  EXPECT_EQ(s.ProgramPath(), "D:\\Tools\\Kvinta.exe");
  // A 32-bit machine has one Program Files.
  EXPECT_EQ(machine->platform().files.SpecialFolderPath(csidl::kProgramFiles), "C:\\Program Files");
}

// With nothing set, the program lies under "Program Files (x86)", the folder 64-bit Windows keeps
// for 32-bit programs.
TEST(SystemTest, DefaultProgramPathAndFolders) {
  MachineBuilder builder;
  std::unique_ptr<SimulatedMachine> machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  System& s = machine->platform().system;
  EXPECT_EQ(s.ProgramPath(), "C:\\Program Files (x86)\\Zelvant\\Kvinta\\Kvinta.exe");
  EXPECT_EQ(s.WindowsDirectory(), "C:\\Windows");
  EXPECT_EQ(s.SystemDirectory(), "C:\\Windows\\system32");
}

// GetUserName needs room for the name and its terminator, in UTF-16 units.
TEST(SystemTest, UserNameIsEmptyWhenItDoesNotFit) {
  // "user" needs 4 + 1 = 5 units. The Cyrillic name has 12 letters, so 13 units suffice although
  // it is 24 bytes of UTF-8. A name that does not fit gives an empty string, not a shortened one.
  struct Case {
    const char* name;
    int max_chars;
    bool fits;
  } cases[] = {
      {"user", 5, true},
      {"user", 4, false},
      {"Пользователь", 13, true},
      {"Пользователь", 12, false},
      {"user", 0, false},
      {"u\xF0\x9F\x98\x80", 4, true},  // a character outside the BMP takes two units
      {"u\xF0\x9F\x98\x80", 3, false},
  };
  for (const Case& c : cases) {
    SystemFacts facts;
    facts.user_name = c.name;
    SimulatedSystem system(facts);
    EXPECT_EQ(system.UserName(c.max_chars), c.fits ? c.name : "") << c.name << " " << c.max_chars;
  }
}

// The offset is in minutes, positive east of UTC. 22:30 plus 180 minutes is 01:30 on the next day,
// so the date must carry over; minus 300 minutes gives 17:30 on the same day.
TEST(SystemTest, LocalTimeUsesTheProfileTimeZone) {
  const FileTime utc = BrokenDownToFileTime(LocalDateTime{2020, 4, 23, 22, 30, 15, 0});
  struct Case {
    int minutes;
    LocalDateTime local;
  } cases[] = {
      {180, {2020, 4, 24, 1, 30, 15, 0}},
      {-300, {2020, 4, 23, 17, 30, 15, 0}},
      {0, {2020, 4, 23, 22, 30, 15, 0}},
  };
  for (const Case& c : cases) {
    SystemFacts facts;
    facts.utc_offset_minutes = c.minutes;
    SimulatedSystem system(facts);
    EXPECT_EQ(system.ToLocalTime(utc), c.local) << c.minutes;
  }
}

// No profile folder is given in the options, and the machine then describes the host it runs on.
TEST(SystemTest, HostMachineDescribesTheHost) {
  kvtest::TempDir temp;
  MachineOptions options;
  // Nothing in this test creates "scratch"; opening the machine must do so, as the DirectoryExists
  // check below confirms.
  options.temp_dir = temp.path() + "/scratch";
  std::unique_ptr<SimulatedMachine> machine;
  ASSERT_TRUE(SimulatedMachine::Open(options, &machine).ok());
  Platform& p = machine->platform();
  const std::string name = p.system.ComputerName();
  EXPECT_FALSE(name.empty());
  // The computer name must be in capitals and without a dot, so a host called "box.example" cannot
  // appear in that form.
  EXPECT_EQ(name.find_first_of("abcdefghijklmnopqrstuvwxyz."), std::string::npos);
  // Effective user 0, root, stands for an administrator.
  EXPECT_EQ(p.system.IsUserAdministrator(), geteuid() == 0);
  EXPECT_FALSE(p.system.UserName(256).empty());
  EXPECT_EQ(p.codepages.AnsiCodePage(), 1251u);
  EXPECT_EQ(p.system.ShortDateFormat(), "dd.MM.yyyy");
  // The host's root is drive Z:, and the temporary folder is the one given.
  std::string expected_temp = "Z:" + temp.path() + "/scratch\\";
  // Turns the host path into a Windows one: "Z:/tmp/x/scratch\" becomes "Z:\tmp\x\scratch\".
  std::replace(expected_temp.begin(), expected_temp.end(), '/', '\\');
  EXPECT_EQ(p.files.TempPath(), expected_temp);
  EXPECT_TRUE(p.files.DirectoryExists(p.files.TempPath()));
  EXPECT_EQ(p.files.WindowsToHost("Z:\\etc"), "/etc");
  EXPECT_EQ(p.system.ProgramPath().rfind("Z:\\", 0), 0u);
  EXPECT_TRUE(p.files.WriteFileBytes(p.files.TempPath() + "h.txt", "h").ok());
  // Reading through the host path shows that the file written by its Z: name really landed in the
  // given folder.
  EXPECT_EQ(kvtest::ReadHostFile(temp.path() + "/scratch/h.txt"), "h");
}

}  // namespace
}  // namespace kv
