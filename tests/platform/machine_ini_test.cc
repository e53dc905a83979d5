// machine.ini is read strictly: every line and key the loader would not read
// is an error naming the file, the line and the key.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/simulated/machine_ini.h"
#include "platform/simulated/simulated_machine.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

TEST(MachineIniTest, BadLinesAreErrorsNamingFileLineAndKey) {
  // Serves only as the prefix of the expected messages; the text is passed in directly and no such
  // file is created here.
  const std::string path = "/p/machine.ini";
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[Machine]\nComputerName = A\nFoo = 1\n", "/p/machine.ini:3: [Machine] Foo: unknown key"},
      {"[Hardware]\r\nProcessors = 4\r\n\r\n; note\r\n  Foo = bar\r\n",
       "/p/machine.ini:5: [Hardware] Foo: unknown key"},
      {"[Folders]\nDownloads = C:\\Users\\u\\Downloads\n",
       "/p/machine.ini:2: [Folders] Downloads: unknown key"},
      {"[Drives]\nC = drives/C\nC.Typ = Fixed\n", "/p/machine.ini:3: [Drives] C.Typ: unknown key"},
      {"[Drives]\nCD = drives/C\n", "/p/machine.ini:2: [Drives] CD: unknown key"},
      {"[Machine]\n[Hardwear]\nDpi = 96\n", "/p/machine.ini:2: [Hardwear]: unknown section"},
      {"[Machine]\nAdministrator 1\n",
       "/p/machine.ini:2: [Machine] Administrator 1: unknown line (not [section], key = value or "
       "a comment)"},
      {"[Machine\nUserName = u\n",
       "/p/machine.ini:1: [Machine: unknown line (not [section], key = value or a comment)"},
      {"[Environment]\n= value\n",
       "/p/machine.ini:2: [Environment] = value: unknown line (not [section], key = value or a "
       "comment)"},
      {"ComputerName = A\n[Machine]\n",
       "/p/machine.ini:1: ComputerName: key before the first section"},
      {"[Machine]\nUserName = a\nusername = b\n",
       "/p/machine.ini:3: [Machine] username: key given twice (first on line 2)"},
      {"[Locks]\nC:\\a.log = 1\n[Machine]\n[locks]\n",
       "/p/machine.ini:4: [locks]: section given twice (first on line 1)"},
      {"[Machine]\nAdministrator = ja\n",
       "/p/machine.ini:2: [Machine] Administrator = ja is not a boolean (0, 1, true, false, yes "
       "or no)"},
      {"[Machine]\nIs64Bit = 1 ; yes\n",
       "/p/machine.ini:2: [Machine] Is64Bit = 1 ; yes is not a boolean (0, 1, true, false, yes "
       "or no)"},
      {"[Hardware]\nNetwork = 2\n",
       "/p/machine.ini:2: [Hardware] Network = 2 is not a boolean (0, 1, true, false, yes or no)"},
      {"[Locks]\nC:\\Logs\\a.log = held\n",
       "/p/machine.ini:2: [Locks] C:\\Logs\\a.log = held is not a boolean (0, 1, true, false, yes "
       "or no)"},
      {"[RegistryAccess]\nHKLM\\SAM = Admin\n",
       "/p/machine.ini:2: [RegistryAccess] HKLM\\SAM = Admin is not Administrator or a boolean"},
  };
  for (const Case& c : cases) {
    IniDocument ini;
    const Status s = ParseMachineIni(c.text, path, &ini);
    // Both checks are EXPECT, so one failing case does not stop the others, and the input is
    // printed to tell them apart.
    EXPECT_EQ(s.message(), c.message) << c.text;
    EXPECT_FALSE(s.ok()) << c.text;
  }
}

TEST(MachineIniTest, CommentsBlanksBooleansAndFreeFormKeysAreAccepted) {
  // The text opens with the UTF-8 byte order mark, which must not keep the '#' after it from
  // starting a comment. Section and key names differ in case from the lookups below, and one value
  // is quoted.
  const std::string text =
      "\xEF\xBB\xBF# a profile\r\n"
      "\r\n"
      "[machine]\r\n"
      "  ; indented comment\r\n"
      "Administrator = No\r\n"
      "IS64BIT = \"TRUE\"\r\n"
      "DesktopComposition =\r\n"
      "[Environment]\r\n"
      "# HIDDEN = 1\r\n"
      "Любая_переменная = x\r\n"
      "[Locks]\r\n"
      "C:\\Logs\\a.log = yes\r\n"
      "C:\\Logs\\b.log = False\r\n"
      "[Drives]\r\n"
      "d = drives/D\r\n"
      "D.filesystem = FAT32\r\n"
      "[RegistryAccess]\r\n"
      "HKLM\\SAM = administrator\r\n"
      "HKLM\\SECURITY = 0\r\n";
  IniDocument ini;
  const Status s = ParseMachineIni(text, "/p/machine.ini", &ini);
  ASSERT_TRUE(s.ok()) << s.ToString();
  // The fallback is the opposite of the expected result, so a key that was not found would fail
  // the check instead of passing by luck.
  EXPECT_FALSE(MachineIniBool(ini, "Machine", "Administrator", true));
  EXPECT_TRUE(MachineIniBool(ini, "Machine", "Is64Bit", false));
  // An empty value counts as not given: the same key is asked for with both fallbacks and returns
  // each of them.
  EXPECT_FALSE(MachineIniBool(ini, "Machine", "DesktopComposition", false));
  EXPECT_TRUE(MachineIniBool(ini, "Machine", "DesktopComposition", true));
  EXPECT_TRUE(MachineIniBool(ini, "Locks", "c:\\logs\\A.LOG", false));
  EXPECT_FALSE(MachineIniBool(ini, "Locks", "C:\\Logs\\b.log", true));
  // A '#' comment is no variable, and lines keep their numbers.
  const auto env = ini.Entries("Environment");
  ASSERT_EQ(env.size(), 1u);
  EXPECT_EQ(env[0].first, "Любая_переменная");
  EXPECT_EQ(IniPlace(ini, "/p/machine.ini", "Locks", "C:\\Logs\\b.log"), "/p/machine.ini:13");
}

// The loader refuses a profile with the checker's message, and values read
// elsewhere name their line too.
TEST(MachineIniTest, OpeningAProfileRefusesItWithTheMessage) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    // The profile directory comes from the builder, so only the rest of the message is fixed here.
    // The line numbers depend on the lines the builder writes around the changed key, so a change
    // to its default profile shifts them.
    const char* message_after_profile;
  } cases[] = {
      {"Hardware", "Foo", "1", "/machine.ini:19: [Hardware] Foo: unknown key"},
      {"Machine", "Administrator", "maybe",
       "/machine.ini:4: [Machine] Administrator = maybe is not a boolean (0, 1, true, false, yes "
       "or no)"},
      {"Machine", "AnsiCodePage", "cp1251",
       "/machine.ini:6: [Machine] AnsiCodePage = cp1251 is not a number from 1 to 65535"},
      {"Drives", "C.Size", "big",
       "/machine.ini:14: [Drives] C.Size = big is not a number of bytes"},
  };
  for (const Case& c : cases) {
    // A new builder for each case keeps an earlier bad value out of the next profile, where it
    // could be reported first.
    kvtest::MachineBuilder builder;
    builder.Set(c.section, c.key, c.value);
    std::unique_ptr<Machine> machine;
    const Status s = OpenMachine(builder.Prepare(), &machine);
    EXPECT_EQ(s.message(), builder.profile_dir() + c.message_after_profile);
    // A refused profile must not leave a machine behind.
    EXPECT_EQ(machine, nullptr);
  }
}

// The booleans the machine reads take every spelling.
TEST(MachineIniTest, BooleanSpellingsReachTheMachine) {
  // One builder is used for two openings: the first must fail on the single bad spelling, the
  // second succeeds once that value is corrected.
  kvtest::MachineBuilder builder;
  builder.Set("Machine", "Administrator", "no")
      .Set("Machine", "Is64Bit", "False")
      .Set("Locks", "C:\\Data\\held.log", "YES")
      .Set("Locks", "C:\\Data\\free.log", "off")
      .File("C:\\Data\\held.log", "h")
      .File("C:\\Data\\free.log", "f");
  std::unique_ptr<Machine> machine;
  Status s = OpenMachine(builder.Prepare(), &machine);
  // "off" is not one of the spellings.
  EXPECT_EQ(s.message(), builder.profile_dir() +
                             "/machine.ini:20: [Locks] C:\\Data\\free.log = off is not a boolean "
                             "(0, 1, true, false, yes or no)");
  // Setting the key again replaces its value. If the "off" line stayed in the profile, this second
  // opening would be refused as well.
  builder.Set("Locks", "C:\\Data\\free.log", "No");
  ASSERT_TRUE(OpenMachine(builder.Prepare(), &machine).ok());
  Platform& p = machine->platform();
  EXPECT_FALSE(p.system.IsUserAdministrator());
  // Is64Bit shows up as IsWow64, since a 32-bit Windows has no WOW64 layer to run under.
  EXPECT_FALSE(p.system.IsWow64());
  std::unique_ptr<ReadableFile> f;
  // Both files exist and are opened with the same share mode, so the different results come from
  // their values under [Locks]. Being listed there with "No" does not hold a file.
  EXPECT_TRUE(
      p.files.OpenForRead("C:\\Data\\held.log", ShareMode::kExclusive, &f).IsSharingViolation());
  EXPECT_TRUE(p.files.OpenForRead("C:\\Data\\free.log", ShareMode::kExclusive, &f).ok());
}

}  // namespace
}  // namespace kv
