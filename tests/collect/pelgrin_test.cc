// The Pelgrin collector: its log line by line, the settings file copied
// without a name of its own, the empty IniFileName, the two access-list
// dumps into one file, and the setting off.

#include "collect/products/pelgrin.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/support/product_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Left open after InstallPath, so that Install can append IniFileName to the same version subkey.
constexpr char kPelgrinKey[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Pelgrin]\r\n"
    "\"CurrentVersion\"=\"7.2\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Pelgrin\\7.2]\r\n"
    "\"InstallPath\"=\"C:\\\\Pelgrin\\\\\"\r\n";

// GoogleTest builds a new fixture object for each test, so machine, log and workspace start empty
// every time.
class PelgrinTest : public ::testing::Test {
 protected:
  // The value goes into the .reg text as it is, so its backslashes must already be doubled.
  // Pelgrin.ini is placed on the machine whatever the value, so with an empty one the file exists
  // but nothing names it.
  void Install(const std::string& ini_value) {
    m_.builder.Registry(std::string(kvtest::kRegFileHeader) + kPelgrinKey + "\"IniFileName\"=\"" +
                        ini_value + "\"\r\n");
    m_.builder.File("C:\\Pelgrin\\Pelgrin.exe", "MZ");
    m_.builder.File("C:\\ProgramData\\Pelgrin\\Pelgrin.ini", "[Main]\r\nServer=PDM01\r\n");
  }
  // Call Install first: the machine is opened here with what the builder holds by then.
  void Run(bool setting_on = true) {
    m_.Open();
    m_.settings().Set(Option::kPelgrin, setting_on);
    CollectPelgrin(m_.ctx());
  }
  kvtest::ProductMachine m_;
};

// The whole log is compared, so an added, dropped or moved line fails the test. The access-list
// line is expected twice, before the settings file and after the file list. The branch is shown
// without WOW6432Node although the key was written under it.
TEST_F(PelgrinTest, LogsEveryStepInOrder) {
  Install("C:\\\\ProgramData\\\\Pelgrin\\\\Pelgrin.ini");
  Run();
  EXPECT_THAT(m_.LogLines(),
              ElementsAreArray(std::vector<std::string>{
                  " ",
                  "********************* Pelgrin V7.2 *********************",
                  "Список безопасности: \"C:\\Pelgrin\\\" > (cmd)(Pelgrin)cacls.txt",
                  "",
                  "(Pelgrin): ",
                  "[C:\\ProgramData\\Pelgrin\\Pelgrin.ini] ---> \"(Pelgrin)\"",
                  "    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Pelgrin] ---> \"(REG)Pelgrin.txt\"",
                  "Список файлов Pelgrin в папке [C:\\Pelgrin\\] ---> \"(Pelgrin)Files.csv\"",
                  "Список безопасности: \"C:\\Pelgrin\\\" > (cmd)(Pelgrin)cacls.txt",
                  " ",
              }));
  // The copy has no name of its own: the header's title starts with ": ".
  EXPECT_THAT(m_.WorkspaceText("(Pelgrin)"),
              HasSubstr(": [C:\\ProgramData\\Pelgrin\\Pelgrin.ini]\r\n"));
  EXPECT_THAT(m_.WorkspaceText("(Pelgrin)"), HasSubstr("Server=PDM01"));
  // The export must hold the version subkey's values too, since IniFileName is stored there and
  // not in the product key.
  EXPECT_THAT(m_.WorkspaceText("(REG)Pelgrin.txt"), HasSubstr("\"IniFileName\""));
  EXPECT_THAT(m_.WorkspaceText("(Pelgrin)Files.csv"), HasSubstr("Pelgrin.exe"));
}

// Compares the command lines that were started, not only the resulting file, because one file left
// in the workspace could not show that two dumps ran.
TEST_F(PelgrinTest, BothAccessListDumpsWriteTheSameFile) {
  Install("C:\\\\ProgramData\\\\Pelgrin\\\\Pelgrin.ini");
  Run();
  const std::vector<std::string>& started = m_.processes().started;
  // Stops the test before started[0] and started[1] are read from a shorter list.
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], started[1]);
  // The folder's final backslash is doubled, so cacls receives it whole.
  EXPECT_THAT(started[0], HasSubstr("cacls \"C:\\Pelgrin\\\\\" > "));
  // The output name carries the product's tag, and both commands name the same target, so the
  // result is a single file.
  EXPECT_THAT(started[0], HasSubstr("\\KV_Temp\\(cmd)(Pelgrin)cacls.txt"));
  EXPECT_TRUE(m_.InWorkspace("(cmd)(Pelgrin)cacls.txt"));
}

// A missing settings file costs only its own copy: the branch export and the file list must still
// be written.
TEST_F(PelgrinTest, EmptyIniFileNameFindsNothingAndWritesNoCopy) {
  Install("");
  Run();
  EXPECT_THAT(m_.LogLines(), Contains("(Pelgrin) - не найден."));
  EXPECT_FALSE(m_.InWorkspace("(Pelgrin)"));
  EXPECT_TRUE(m_.InWorkspace("(REG)Pelgrin.txt"));
  EXPECT_TRUE(m_.InWorkspace("(Pelgrin)Files.csv"));
}

// The product is fully installed here, so the silence comes from the setting alone. Even the
// heading with the version must not appear.
TEST_F(PelgrinTest, SettingOffLogsOnlyTheClosingBlank) {
  Install("C:\\\\ProgramData\\\\Pelgrin\\\\Pelgrin.ini");
  Run(false);
  EXPECT_THAT(m_.LogLines(), ElementsAreArray(std::vector<std::string>{" "}));
  // Looks for the name anywhere in a file name, which covers the copy, the export, the list and
  // the access-list dump at once.
  EXPECT_THAT(m_.WorkspaceFiles(), Not(Contains(HasSubstr("Pelgrin"))));
}

}  // namespace
}  // namespace kv
