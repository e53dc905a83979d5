/*
 * Checks how the Quandor collector turns the InstallPath registry value into folder listings, a
 * registry export and a copied configuration file. The tests describe a machine through the
 * builder, open it, run CollectQuandor on its context and then read the log and the workspace
 * back. The templates folder is derived from the install path by plain text replacement, which a
 * table test covers without a machine.
 */
#include "collect/products/quandor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/product_machine.h"

namespace kv {
namespace {

using kvtest::Software32;
using ::testing::Contains;
using ::testing::ElementsAre;

// The replacement ignores letter case, trims blanks around the path and works on text, not on
// whole folder names. "D:\Bin\Q\Bin\" therefore changes in two places, and "C:\Binaries\" becomes
// "C:\Templates\FullBasearies\". A path without a match comes back as it is.
TEST(QuandorTemplatesFolderTest, BinBecomesTheFullBaseTemplates) {
  struct Case {
    const char* install_path;
    const char* templates;
  } cases[] = {
      {"C:\\Q\\Bin\\", "C:\\Q\\Templates\\FullBase\\"},
      {"  C:\\Q\\BIN\\ \t", "C:\\Q\\Templates\\FullBase\\"},
      {"C:\\Q\\bin", "C:\\Q\\Templates\\FullBase"},
      {"D:\\Bin\\Q\\Bin\\", "D:\\Templates\\FullBase\\Q\\Templates\\FullBase\\"},
      {"C:\\Q\\", "C:\\Q\\"},
      {"C:\\Binaries\\", "C:\\Templates\\FullBasearies\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuandorTemplatesFolder(c.install_path), c.templates);
}

class QuandorTest : public ::testing::Test {
 protected:
  void Install(const std::string& install_path) {
    // The path lands inside a quoted .reg string, so callers pass it with its backslashes already
    // doubled.
    m_.builder.Registry(std::string(kvtest::kRegFileHeader) + Software32(true, "Zelvant\\Quandor") +
                        "\"InstallPath\"=\"" + install_path + "\"\r\n\r\n" +
                        Software32(true, "Zelvant\\Complex") + "\"CODPath\"=\"C:\\\\COD\"\r\n");
  }
  // The folder column of every row of the list, in order.
  std::vector<std::string> ListedFiles() {
    std::vector<std::string> rows;
    const std::string text = m_.WorkspaceText("(Quandor)Files.csv");
    // Skips the header row. The walk needs CRLF after each row, because the next start is end + 2.
    size_t at = text.find("\r\n") + 2;
    while (at < text.size()) {
      const size_t end = text.find("\r\n", at);
      const std::string row = text.substr(at, end - at);
      // The folder is the last column and ends in a backslash, so putting the first column after
      // it gives a full path.
      rows.push_back(row.substr(row.rfind('\t') + 1) + row.substr(0, row.find('\t')));
      at = end + 2;
    }
    return rows;
  }
  kvtest::ProductMachine m_;
};

// The install folder with its subfolders, then the templates beside it
// with theirs, in one list.
TEST_F(QuandorTest, ListsTheInstallFolderThenTheFullBaseTemplates) {
  Install("C:\\\\Q\\\\Bin\\\\");
  m_.builder.File("C:\\Q\\Bin\\Quandor.exe", "MZ")
      .File("C:\\Q\\Bin\\Plugins\\p.dll", "MZ")
      .File("C:\\Q\\Templates\\FullBase\\base.xml", "<b/>")
      .File("C:\\Q\\Templates\\FullBase\\Parts\\bolt.xml", "<p/>")
      .File("C:\\COD\\Quandor\\Configuration.xml", "<c/>");
  m_.Open();
  CollectQuandor(m_.ctx());
  // The order fits a walk by name without regard to case: Plugins comes before Quandor.exe, and
  // base.xml before Parts.
  EXPECT_THAT(ListedFiles(), ElementsAre("C:\\Q\\Bin\\Plugins\\p.dll", "C:\\Q\\Bin\\Quandor.exe",
                                         "C:\\Q\\Templates\\FullBase\\base.xml",
                                         "C:\\Q\\Templates\\FullBase\\Parts\\bolt.xml"));
  const auto log = m_.LogLines();
  EXPECT_THAT(log, Contains("    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Quandor] ---> "
                            "\"(REG)Quandor.txt\""));
  EXPECT_THAT(log, Contains("[++] Список файлов Quandor в папке [C:\\Q\\Templates\\FullBase\\] "
                            "---> дополнить файл \"(Quandor)Files.csv\""));
  EXPECT_TRUE(m_.WorkspaceText("(Quandor)Configuration.xml").starts_with("Configuration.xml"));
}

// When the install folder is missing there is no list to append to.
TEST_F(QuandorTest, MissingInstallFolderRefusesTheAppend) {
  Install("C:\\\\Q\\\\Bin\\\\");
  m_.builder.File("C:\\Q\\Templates\\FullBase\\base.xml", "<b/>");
  m_.Open();
  CollectQuandor(m_.ctx());
  EXPECT_FALSE(m_.InWorkspace("(Quandor)Files.csv"));
  EXPECT_THAT(m_.LogLines(),
              Contains("[-] Списком файлов Quandor в папке [C:\\Q\\Templates\\FullBase\\] ---> "
                       "не удалось дополнить файл \"(Quandor)Files.csv\", т.к. файл не найден"));
}

TEST_F(QuandorTest, WithoutInstallPathOnlyTheAbsenceLine) {
  // The value exists but is empty, and that counts as missing. CODPath is still set, yet nothing
  // is captured.
  Install("");
  m_.Open();
  CollectQuandor(m_.ctx());
  EXPECT_THAT(m_.LogLines(),
              ElementsAre("Не могу получить список файлов Quandor, нет параметра реестра"));
  EXPECT_TRUE(m_.WorkspaceFiles().empty());
}

}  // namespace
}  // namespace kv
