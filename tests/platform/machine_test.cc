// Opening a machine: profiles, their errors, the host machine, and the test
// support that builds profiles.

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/posix/posix_machine.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using kvtest::MachineBuilder;
using kvtest::TempDir;

TEST(MachineTest, BuiltMachineHasTheDefaultFacts) {
  MachineBuilder builder;
  builder.File("C:\\Data\\a.txt", "abc");
  std::unique_ptr<PosixMachine> machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  Platform& p = machine->platform();
  EXPECT_EQ(p.system.ComputerName(), "WS-TEST");
  EXPECT_EQ(p.system.UserName(50), "user");
  EXPECT_TRUE(p.system.IsUserAdministrator());
  EXPECT_TRUE(p.system.IsWow64());
  EXPECT_EQ(p.codepages.AnsiCodePage(), 1251u);
  EXPECT_EQ(p.codepages.OemCodePage(), 866u);
  EXPECT_EQ(p.system.ShortDateFormat(), "dd.MM.yyyy");
  EXPECT_EQ(p.system.LongTimeFormat(), "H:mm:ss");
  EXPECT_EQ(p.files.TempPath(), "C:\\Users\\user\\AppData\\Local\\Temp\\");
  std::string bytes;
  ASSERT_TRUE(p.files.ReadFileBytes("c:\\data\\A.TXT", &bytes).ok());
  EXPECT_EQ(bytes, "abc");
  // The temporary folder is the separate host folder.
  ASSERT_TRUE(p.files.WriteFileBytes(p.files.TempPath() + "x.txt", "1").ok());
  EXPECT_EQ(kvtest::ReadHostFile(builder.temp_dir() + "/x.txt"), "1");
}

TEST(MachineTest, OpenMachineReturnsThePortsOfTheProfile) {
  MachineBuilder builder;
  builder.Set("Machine", "ComputerName", "SRV-7");
  std::unique_ptr<Machine> machine;
  ASSERT_TRUE(OpenMachine(builder.Prepare(), &machine).ok());
  EXPECT_EQ(machine->platform().system.ComputerName(), "SRV-7");
}

}  // namespace
}  // namespace kv
