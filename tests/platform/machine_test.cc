// Opening a machine: profiles, their errors, the host machine, and the test
// support that builds profiles.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/simulated/simulated_machine.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using kvtest::MachineBuilder;
using kvtest::TempDir;

// Apart from one file, nothing is set on the builder, so each fact expected here is a default.
// Tests that need another value, such as a computer name, override it with Set before they open
// the machine.
TEST(MachineTest, BuiltMachineHasTheDefaultFacts) {
  MachineBuilder builder;
  builder.File("C:\\Data\\a.txt", "abc");
  std::unique_ptr<SimulatedMachine> machine = builder.Open();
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
  // The path differs in case from the one the file was added under, so the read works only while
  // the lookup of drive, folder and file names ignores case.
  ASSERT_TRUE(p.files.ReadFileBytes("c:\\data\\A.TXT", &bytes).ok());
  EXPECT_EQ(bytes, "abc");
  // The temporary folder is the separate host folder.
  ASSERT_TRUE(p.files.WriteFileBytes(p.files.TempPath() + "x.txt", "1").ok());
  // Reading the file back through the host shows where the simulated path really leads: to
  // temp_dir(), not to a folder of the profile's drives.
  EXPECT_EQ(kvtest::ReadHostFile(builder.temp_dir() + "/x.txt"), "1");
}

// Goes through OpenMachine itself, which returns a Status and the general Machine interface, where
// builder.Open() returns a SimulatedMachine directly.
TEST(MachineTest, OpenMachineReturnsThePortsOfTheProfile) {
  MachineBuilder builder;
  builder.Set("Machine", "ComputerName", "SRV-7");
  std::unique_ptr<Machine> machine;
  ASSERT_TRUE(OpenMachine(builder.Prepare(), &machine).ok());
  EXPECT_EQ(machine->platform().system.ComputerName(), "SRV-7");
}

// The profile's temp/ folder is what lies in the temporary folder when the
// machine starts: copied in over missing or older copies only (a console
// process opening the same machine must not rewrite a file the run reads),
// the files keep their time of last write and stay writable there, and
// [Locks] can name them.
TEST(MachineTest, ProfileTempFolderSeedsTheTemporaryFolder) {
  MachineBuilder builder;
  // The lock names the file by its simulated path, although the file comes from the profile's
  // temp/App folder and reaches that path only when the machine opens.
  builder.Set("Locks", "C:\\Users\\user\\AppData\\Local\\Temp\\App\\svc.log", "1");
  MachineOptions options = builder.Prepare();
  kvtest::WriteHostFile(builder.profile_dir() + "/temp/PrintIT.log", "printed");
  kvtest::WriteHostFile(builder.profile_dir() + "/temp/App/svc.log", "service");
  // Two days in the past, so that a copy stamped with the time of copying cannot pass for one that
  // kept its time.
  const auto written_on_machine =
      std::filesystem::last_write_time(builder.profile_dir() + "/temp/App/svc.log") -
      std::chrono::hours(48);
  std::filesystem::last_write_time(builder.profile_dir() + "/temp/App/svc.log", written_on_machine);
  ::chmod((builder.profile_dir() + "/temp/App/svc.log").c_str(), 0444);
  // Gives PrintIT.log a copy in the temporary folder whose content differs from the profile's, so
  // the read after opening shows which of the two won.
  kvtest::WriteHostFile(builder.temp_dir() + "/PrintIT.log", "stale copy");
  // The age is set relative to the profile's file and not to the clock. The copy is thus exactly
  // one hour older, however quickly the two writes followed each other, and has to be replaced.
  std::filesystem::last_write_time(
      builder.temp_dir() + "/PrintIT.log",
      std::filesystem::last_write_time(builder.profile_dir() + "/temp/PrintIT.log") -
          std::chrono::hours(1));
  // This file has no counterpart in the profile. It shows that seeding adds to the folder and does
  // not clear it.
  kvtest::WriteHostFile(builder.temp_dir() + "/own.txt", "kept");

  std::unique_ptr<Machine> machine;
  ASSERT_TRUE(OpenMachine(options, &machine).ok());
  Files& files = machine->platform().files;
  const std::string temp = files.TempPath();
  std::string bytes;
  ASSERT_TRUE(files.ReadFileBytes(temp + "printit.log", &bytes).ok());
  EXPECT_EQ(bytes, "printed");
  ASSERT_TRUE(files.ReadFileBytes(temp + "own.txt", &bytes).ok());
  EXPECT_EQ(bytes, "kept");
  // Compares the host times directly; equality holds only if the copy took over the time set 48
  // hours back.
  EXPECT_EQ(std::filesystem::last_write_time(builder.temp_dir() + "/App/svc.log"),
            written_on_machine);
  std::unique_ptr<ReadableFile> f;
  // No test code holds the file open, so the sharing violation can come only from the [Locks]
  // entry.
  EXPECT_TRUE(
      files.OpenForRead(temp + "App\\svc.log", ShareMode::kExclusive, &f).IsSharingViolation());
  // The rewrite makes the copy in the temporary folder newer than the profile's file, which is the
  // state the second open has to respect.
  EXPECT_TRUE(files.WriteFileBytes(temp + "PrintIT.log", "rewritten").ok());
  // The first machine, with its lock on svc.log, is gone before the host file is removed and the
  // profile is opened again.
  machine.reset();
  // A second open leaves the newer copy alone and restores a missing one.
  ASSERT_EQ(::unlink((builder.temp_dir() + "/App/svc.log").c_str()), 0);
  // The same options name the same profile and temporary folder, so this open meets what the first
  // run left: a rewritten PrintIT.log and no svc.log.
  ASSERT_TRUE(OpenMachine(options, &machine).ok());
  EXPECT_EQ(kvtest::ReadHostFile(builder.temp_dir() + "/PrintIT.log"), "rewritten");
  EXPECT_EQ(kvtest::ReadHostFile(builder.temp_dir() + "/App/svc.log"), "service");
}

// Reads a value under HKEY_CURRENT_USER as raw bytes, so string data includes its closing NUL.
// Failures come back as marker texts, which lets a failed comparison show whether the key or the
// value was missing.
std::string RegValueOf(SimulatedMachine& machine, const std::string& key, const std::string& name) {
  std::unique_ptr<RegistryKey> k;
  if (!machine.platform()
           .registry.OpenKey(RegRoot::kCurrentUser, key, RegView::kDefault, RegAccess::kRead, &k)
           .ok()) {
    return "<no key>";
  }
  RegValue v;
  if (!k->QueryValue(name, &v).ok()) return "<no value>";
  return v.data;
}

// .reg files load in name order, so a later file overrides an earlier one.
TEST(MachineTest, RegistryFilesLoadInNameOrder) {
  MachineBuilder builder;
  builder
      .Registry(
          "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zelvant]\r\n"
          "\"A\"=\"first\"\r\n\"B\"=\"kept\"\r\n")
      .Registry(
          "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zelvant]\r\n"
          "\"A\"=\"second\"\r\n");
  std::unique_ptr<SimulatedMachine> machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  // The length is given because the data holds six letters and the NUL; without it the constructor
  // would stop at the NUL and the comparison would be one byte short.
  EXPECT_EQ(RegValueOf(*machine, "Software\\Zelvant", "A"), std::string("second\0", 7));
  // "B" stands only in the first file. Its survival shows that the second file is merged into the
  // key and does not replace it.
  EXPECT_EQ(RegValueOf(*machine, "software\\ZELVANT", "B"), std::string("kept\0", 5));
}

TEST(MachineTest, RegistryAccessNeedsAdministratorWhereTheProfileSaysSo) {
  // The same profile is opened with and without administrator rights, so the only difference
  // between the two rounds is the Administrator entry.
  for (bool admin : {true, false}) {
    MachineBuilder builder;
    builder.Set("Machine", "Administrator", admin ? "1" : "0")
        .Set("RegistryAccess", "HKCU\\Software\\Secret", "Administrator")
        .Registry(
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Secret\\Inner]\r\n\"X\"=\"1\"\r\n"
            "[HKEY_CURRENT_USER\\Software\\Open]\r\n\"X\"=\"1\"\r\n");
    std::unique_ptr<SimulatedMachine> machine = builder.Open();
    ASSERT_NE(machine, nullptr);
    Registry& r = machine->platform().registry;
    std::unique_ptr<RegistryKey> key;
    // The rule names Secret while the key opened is Secret\Inner, so denial here depends on the
    // rule covering the whole subtree.
    Status s = r.OpenKey(RegRoot::kCurrentUser, "Software\\Secret\\Inner", RegView::kDefault,
                         RegAccess::kRead, &key);
    EXPECT_EQ(s.ok(), admin) << s.ToString();
    if (!admin) {
      EXPECT_TRUE(s.IsAccessDenied());
    }
    // A sibling outside the restricted subtree must open in both rounds; otherwise the rule would
    // have spread to the rest of the hive.
    EXPECT_TRUE(r.OpenKey(RegRoot::kCurrentUser, "Software\\Open", RegView::kDefault,
                          RegAccess::kRead, &key)
                    .ok());
    EXPECT_EQ(machine->platform().system.IsUserAdministrator(), admin);
  }
}

// Every failure to open names what is wrong and where.
TEST(MachineTest, OpenFailsWithAClearMessage) {
  // Holds the two broken starting points: "file" is a regular file, later used where a folder is
  // needed, and "empty" is a folder that exists but has no machine.ini.
  kvtest::TempDir dir;
  kvtest::WriteHostFile(dir.path() + "/file", "x");
  kvtest::WriteHostFile(dir.path() + "/empty/readme.txt", "no machine.ini here");

  MachineBuilder bad_reg;
  bad_reg.Registry(
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n"
      "\"X\"=dword:zz\r\n");
  MachineBuilder bad_number;
  bad_number.Set("Machine", "AnsiCodePage", "cp1251");
  MachineBuilder bad_lock;
  bad_lock.Set("Locks", "\\\\FAR-AWAY\\share\\x.log", "1");

  // message_part is the piece of the message that leads a user to the fault, such as a path, a
  // file and line, or an entry's name. The rest of the wording is left free.
  struct Case {
    const char* what;
    MachineOptions options;
    std::string message_part;
  } cases[] = {
      {"missing folder", {dir.path() + "/none", dir.path() + "/t1", ""}, dir.path() + "/none"},
      {"no machine.ini", {dir.path() + "/empty", dir.path() + "/t2", ""}, "machine.ini"},
      {"bad .reg", bad_reg.Prepare(), "001.reg:4"},
      {"bad number", bad_number.Prepare(), "AnsiCodePage"},
      {"lock on another computer", bad_lock.Prepare(), "FAR-AWAY"},
  };
  for (Case& c : cases) {
    std::unique_ptr<Machine> machine;
    Status s = OpenMachine(c.options, &machine);
    EXPECT_FALSE(s.ok()) << c.what;
    EXPECT_NE(s.message().find(c.message_part), std::string::npos)
        << c.what << ": " << s.ToString();
    // A failed open must leave the caller's pointer null, so no half-opened machine can be used by
    // mistake.
    EXPECT_EQ(machine, nullptr);
  }

  MachineBuilder builder;
  MachineOptions unwritable = builder.Prepare();
  // A folder cannot be created below a regular file, so this fails whatever rights the test runs
  // with.
  unwritable.temp_dir = dir.path() + "/file/temp";  // under a regular file
  std::unique_ptr<Machine> machine;
  Status s = OpenMachine(unwritable, &machine);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find(dir.path() + "/file/temp"), std::string::npos) << s.ToString();

  MachineOptions inside = builder.Prepare();
  // Here the path itself could be created. The open is refused because the temporary folder would
  // lie within the profile.
  inside.temp_dir = builder.profile_dir() + "/drives/C/tmp";
  s = OpenMachine(inside, &machine);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("inside the machine profile"), std::string::npos) << s.ToString();
}

TEST(MachineTest, HoldOpenLastsAsLongAsTheLease) {
  MachineBuilder builder;
  builder.File("C:\\Data\\a.log", "a");
  std::unique_ptr<SimulatedMachine> machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  Files& files = machine->platform().files;
  std::unique_ptr<ReadableFile> f;
  {
    // The lease is bound to this block and ends at its closing brace. It is taken under a name in
    // other case, yet has to block the open by the original name.
    FileLocks::Lease lease = machine->HoldOpen("c:\\DATA\\A.LOG");
    EXPECT_TRUE(
        files.OpenForRead("C:\\Data\\a.log", ShareMode::kExclusive, &f).IsSharingViolation());
  }
  // The same exclusive open that failed inside the block now succeeds, so the lease's destructor
  // alone has released the file.
  EXPECT_TRUE(files.OpenForRead("C:\\Data\\a.log", ShareMode::kExclusive, &f).ok());
}

}  // namespace
}  // namespace kv
