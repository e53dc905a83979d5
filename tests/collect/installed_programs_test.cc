/*
 * Checks the 32-bit and 64-bit installed-program lists on a simulated machine whose registry is
 * written as .reg text. A test puts its registry content and access limits into the builder, calls
 * Open() to create the machine, the context and the workspace folder, and then runs the listers on
 * that one context. The listers leave tab-separated files in the workspace, which are read back
 * and compared with literals, and the log is checked beside them. Since both listers share the
 * context, two tests also look for text carried over from earlier copying.
 */
#include "collect/system/installed_programs.h"

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Six titles, so a row has five tabs even when its values are empty.
constexpr char kHeader[] = "Имя\tИздатель\tУстановлено\tВерсия\tИсточник\tРасположение\r\n";

// Uninstall entries of the 32-bit view of a 64-bit machine, in an order the
// enumeration rearranges (case-insensitive alphabetical), and one entry of
// the 64-bit view.
constexpr char kUninstall[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "B-Tool]\r\n"
    "\"DisplayName\"=\"Tool\"\r\n"
    "\"ParentDisplayName\"=\"Suite\"\r\n"
    "\"Publisher\"=\"Zelvant\"\r\n"
    "\"InstallDate\"=\"20240131\"\r\n"
    "\"DisplayVersion\"=\"1.2\"\r\n"
    "\"InstallSource\"=\"D:\\\\Setup\\\\\"\r\n"
    // %ProgramFiles%\Tool as REG_EXPAND_SZ (UTF-16LE).
    "\"InstallLocation\"=hex(2):25,00,50,00,72,00,6f,00,67,00,72,00,61,00,6d,00,46,00,69,00,6c,"
    "00,65,00,73,00,25,00,5c,00,54,00,6f,00,6f,00,6c,00,00,00\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "a-Parent]\r\n"
    "\"ParentDisplayName\"=\"Suite\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "C-NoName]\r\n"
    "\"Publisher\"=\"Nobody\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "D-Dword]\r\n"
    "\"DisplayName\"=\"Dated\"\r\n"
    "\"InstallDate\"=dword:01343e53\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "E-Missing]\r\n"
    "\"DisplayName\"=\"Справочник\"\r\n"
    "\"DisplayVersion\"=\"3\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "F-Tab]\r\n"
    "\"DisplayName\"=\"Two\tWords\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "G-Same]\r\n"
    "\"DisplayName\"=\"Tool\"\r\n"
    "\"ParentDisplayName\"=\"Suite\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Native]\r\n"
    "\"DisplayName\"=\"Native64\"\r\n"
    "\"Publisher\"=\"Zelvant\"\r\n";

class InstalledProgramsTest : public ::testing::Test {
 protected:
  // The ASSERT macros return from the enclosing function, so this must stay void and can't become
  // a constructor. It comes after the test's builder settings, since the machine is made from them
  // here.
  void Open() {
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    context_ = std::make_unique<kvtest::TestContext>(machine_->platform());
    ASSERT_TRUE(machine_->platform().files.CreateDirectory(ctx().Workspace()).ok());
  }
  CollectContext& ctx() { return context_->ctx(); }
  bool InWorkspace(const std::string& name) {
    return machine_->platform().files.FileExists(ctx().WorkspaceFile(name));
  }
  // A workspace file's bytes, decoded from the ANSI code page.
  std::string WorkspaceText(const std::string& name) {
    // HostPath maps the simulated path to a real file. Code page 1251 is Cyrillic, and decoding it
    // to UTF-8 lets the result be compared with the literals in this file.
    const std::string bytes = kvtest::ReadHostFile(builder_.HostPath(ctx().WorkspaceFile(name)));
    return machine_->platform().codepages.ToUtf8(bytes, 1251);
  }

  // Declared in order of use: the context is built on the machine's platform, so it comes last and
  // is destroyed first.
  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<kvtest::TestContext> context_;
};

TEST_F(InstalledProgramsTest, ListsEachViewInEnumerationOrder) {
  builder_.Registry(kUninstall);
  Open();
  // The keys enumerate as a-Parent, B-Tool, C-NoName, D-Dword, E-Missing, F-Tab, G-Same. C and D
  // drop out, which leaves the five rows below in that order.
  ListInstalledPrograms32(ctx());
  ListInstalledPrograms64(ctx());

  // Parent names joined with "_" (also with no own name), expandable strings
  // unexpanded, missing values empty, nameless entries and the entry with a
  // numeric value left out, a tab inside a value kept from splitting the row,
  // duplicates kept.
  EXPECT_EQ(WorkspaceText("programs.csv"),
            std::string(kHeader) +
                "Suite_\t\t\t\t\t\r\n"
                "Suite_Tool\tZelvant\t20240131\t1.2\tD:\\Setup\\\t%ProgramFiles%\\Tool\r\n"
                "Справочник\t\t\t3\t\t\r\n"
                "Two Words\t\t\t\t\t\r\n"
                "Suite_Tool\t\t\t\t\t\r\n");
  EXPECT_EQ(WorkspaceText("programs64.csv"),
            std::string(kHeader) + "Native64\tZelvant\t\t\t\t\r\n");
  // Two entries were left out but only one line is logged; ElementsAre would fail on a second.
  EXPECT_THAT(context_->LogLines(), ElementsAre("Ошибка при извлечении данных о программе"));
}

TEST_F(InstalledProgramsTest, ThirtyTwoBitWindowsHasNo64BitList) {
  // On 32-bit Windows there is no WOW6432Node, so the entry sits directly under SOFTWARE and must
  // still land in the 32-bit list.
  builder_.Set("Machine", "Is64Bit", "0")
      .Registry(
          "Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\One]\r\n"
          "\"DisplayName\"=\"One\"\r\n");
  Open();
  ListInstalledPrograms32(ctx());
  ListInstalledPrograms64(ctx());
  EXPECT_EQ(WorkspaceText("programs.csv"), std::string(kHeader) + "One\t\t\t\t\t\r\n");
  // No file at all, unlike an empty 64-bit view, which gives a file with the header.
  EXPECT_FALSE(InWorkspace("programs64.csv"));
}

TEST_F(InstalledProgramsTest, WithoutAdministratorRightsBothListsAreRead) {
  // Both lists only read the registry, so a user without rights gets them
  // too; one 32-bit entry is closed to the user and is skipped silently.
  builder_.Registry(kUninstall)
      .Set("Machine", "Administrator", "0")
      .Set("RegistryAccess",
           "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\E-Missing",
           "Administrator");
  Open();
  ListInstalledPrograms32(ctx());
  ListInstalledPrograms64(ctx());

  const std::string list32 = WorkspaceText("programs.csv");
  // The name belongs to E-Missing, the closed entry. The next check shows that the other entries
  // are still listed.
  EXPECT_EQ(list32.find("Справочник"), std::string::npos);
  EXPECT_NE(list32.find("Suite_Tool\tZelvant"), std::string::npos);
  EXPECT_EQ(WorkspaceText("programs64.csv"),
            std::string(kHeader) + "Native64\tZelvant\t\t\t\t\r\n");
  EXPECT_THAT(context_->LogLines(), ElementsAre("Ошибка при извлечении данных о программе"));
}

TEST_F(InstalledProgramsTest, AClosedUninstallKeyGivesTheHeaderOnly) {
  // Not a repeat of the 32-bit list left in the copy buffer.
  builder_.Registry(kUninstall)
      .Set("Machine", "Administrator", "0")
      .Set("RegistryAccess", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
           "Administrator");
  Open();
  ListInstalledPrograms32(ctx());
  ListInstalledPrograms64(ctx());
  // The 32-bit list must have rows here, or the next check could not show that they don't leak
  // into the 64-bit file.
  EXPECT_NE(WorkspaceText("programs.csv"), kHeader);
  EXPECT_EQ(WorkspaceText("programs64.csv"), kHeader);
}

TEST_F(InstalledProgramsTest, EmptyRegistryGivesHeadersOnly) {
  Open();
  // Seeds the shared buffer, so a lister that wrote it out without clearing it would fail the
  // header comparison.
  ctx().copy_buffer.Add("left over from an earlier copy");
  ListInstalledPrograms32(ctx());
  ListInstalledPrograms64(ctx());
  EXPECT_EQ(WorkspaceText("programs.csv"), kHeader);
  EXPECT_EQ(WorkspaceText("programs64.csv"), kHeader);
  EXPECT_THAT(context_->LogLines(), IsEmpty());
}

TEST_F(InstalledProgramsTest, UnwritableWorkspaceRaises) {
  Open();
  // Open() made the folder, so it is removed only now; the list then has nowhere to go and the
  // failure must reach the caller.
  ASSERT_TRUE(machine_->platform().files.RemoveDirectory(ctx().Workspace()).ok());
  EXPECT_THROW(ListInstalledPrograms32(ctx()), Error);
}

}  // namespace
}  // namespace kv
