/*
 * Runs the Tarnel-Quill log collection against a simulated machine and checks three outputs:
 * copies in the workspace, rows in the CSV index and lines in the program log. The mask matcher
 * that takes patterns such as *.log is tested first, on its own. The other tests share a fixture:
 * they put files on the machine, open it with the setting on, run a collector and read the results
 * back. Expected copy names join the product tag, a folder label and the original file name.
 */
#include "collect/products/tarnel_quill.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect/products/log_index.h"
#include "formats/file_facts.h"
#include "tests/support/product_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

constexpr char kLogs[] = "C:\\Users\\user\\AppData\\Roaming\\Zelvant\\Tarnel-Quill\\Logs\\";
constexpr char kIndex[] = "(Tarnel-Quill)_Log.csv";

// A mask must cover the whole name: "tarnel*.log" rejects "my_tarnel.log" because of the extra
// start, and "*.log" rejects "client.log.1" because of the extra end. A star may stand for
// nothing, a question mark for exactly one character, and case is ignored for Cyrillic too.
TEST(FileMaskTest, WildcardsWithoutRegardToCase) {
  kvtest::ProductMachine m;
  m.Open();
  Text& text = m.machine().platform().text;
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.log", "client.log", true},
      {"*.log", "CLIENT.LOG", true},
      {"*.log", "client.log.1", false},
      {"*.log", "client.txt", false},
      {"tarnel*.log", "Tarnel.log", true},
      {"tarnel*.log", "TarnelSetup_2.log", true},
      {"tarnel*.log", "my_tarnel.log", false},
      {"3d-ezazada*.log", "3D-Ezazada-x.log", true},
      {"?.log", "a.log", true},
      {"?.log", "ab.log", false},
      {"*.csv", "журнал.CSV", true},
      {"*", "", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesFileMask(text, c.mask, c.name), c.matches) << c.mask << " " << c.name;
  }
}

class TarnelQuillTest : public ::testing::Test {
 protected:
  void Open() {
    m_.Open();
    m_.settings().Set(Option::kTarnelQuill, true);
  }
  // Splits the index at each CRLF and drops the line ends. A last line without CRLF is left out,
  // so "a\r\nb" gives only "a" and a row written without its line end fails the comparison.
  std::vector<std::string> IndexLines() {
    std::vector<std::string> lines;
    const std::string text = m_.WorkspaceText(kIndex);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  // Expected rows come from LogIndexRow, so the tests prove which copies are listed and in what
  // order, not how a row is laid out.
  std::string Row(const std::string& copy, const std::string& folder) {
    return LogIndexRow(m_.ctx(), copy, folder);
  }
  kvtest::ProductMachine m_;
};

TEST_F(TarnelQuillTest, CopiesMatchingLogsAndListsThem) {
  m_.builder.File(std::string(kLogs) + "client.log", "one")
      .File(std::string(kLogs) + "client.txt", "not a log")
      .File(std::string(kLogs) + "Old.log\\keep.log", "a folder named like a log")
      .File("C:\\Windows\\Temp\\TarnelSetup.log", "setup")
      .File("C:\\Windows\\Temp\\3d-ezazada_install.log", "setup 3d");
  Open();
  CollectTarnelQuill(m_.ctx());
  EXPECT_TRUE(m_.InWorkspace("(Tarnel-Quill)(AppData_Tarnel-Quill)client.log"));
  EXPECT_FALSE(m_.InWorkspace("(Tarnel-Quill)(AppData_Tarnel-Quill)client.txt"));
  // Old.log fits the mask but is a folder, so it must give neither a copy nor a row.
  EXPECT_FALSE(m_.InWorkspace("(Tarnel-Quill)(AppData_Tarnel-Quill)Old.log"));
  EXPECT_EQ(m_.WorkspaceText("(Tarnel-Quill)(WTmp)TarnelSetup.log"), "setup");
  // ElementsAre fixes both count and order. The rows are not sorted by name, which would put
  // 3d-ezazada_install.log before TarnelSetup.log.
  EXPECT_THAT(
      IndexLines(),
      ElementsAre(kLogIndexHeader, Row("(Tarnel-Quill)(AppData_Tarnel-Quill)client.log", kLogs),
                  Row("(Tarnel-Quill)(WTmp)TarnelSetup.log", "C:\\Windows\\Temp\\"),
                  Row("(Tarnel-Quill)(WTmp)3d-ezazada_install.log", "C:\\Windows\\Temp\\")));
  const auto log = m_.LogLines();
  EXPECT_THAT(log, Contains("client.log (Tarnel-Quill)(AppData_Tarnel-Quill)  [" +
                            std::string(kLogs) + "]"));
  // kLogs already ends in a backslash, so the expected line holds two before client.log.
  EXPECT_THAT(log,
              Contains("[" + std::string(kLogs) +
                       "\\client.log] ---> \"(Tarnel-Quill)(AppData_Tarnel-Quill)client.log\""));
}

// The index of an earlier call (of this run or an earlier one in the same
// workspace) is continued; a copy already in the workspace is not made
// again and gets no row; the debug lines name the folder, mask and files.
TEST_F(TarnelQuillTest, IndexGrowsAndExistingCopiesStay) {
  m_.builder.File(std::string(kLogs) + "a.log", "new a")
      .File(std::string(kLogs) + "b.log", "new b")
      .Folder("C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp");
  Open();
  m_.test_context().log.SetDebugMode(true);
  const std::string earlier =
      std::string(kLogIndexHeader) + "\r\nearlier.log\t1\t01.01.2020\tC:\\\t \t \r\n";
  // Placed by full path in the workspace folder and encoded in code page 1251, so the collector
  // finds an index to continue.
  m_.builder.File("C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp\\(Tarnel-Quill)_Log.csv",
                  m_.machine().platform().codepages.FromUtf8(earlier, 1251));
  // The text differs from the source's "new a", so an overwrite would show.
  m_.builder.File("C:\\Users\\user\\AppData\\Local\\Temp\\KV_Temp\\(Tarnel-Quill)(X)a.log",
                  "old a");

  CollectTarnelQuillLogs(m_.ctx(), kLogs, "(X)", "*.log");

  EXPECT_EQ(m_.WorkspaceText("(Tarnel-Quill)(X)a.log"), "old a");
  EXPECT_EQ(m_.WorkspaceText("(Tarnel-Quill)(X)b.log"), "new b");
  EXPECT_THAT(IndexLines(), ElementsAre(kLogIndexHeader, "earlier.log\t1\t01.01.2020\tC:\\\t \t ",
                                        Row("(Tarnel-Quill)(X)b.log", kLogs)));
  const auto log = m_.LogLines();
  EXPECT_THAT(log, Contains("Tarnel-Quill " + std::string(kLogs) + " | *.log"));
  EXPECT_THAT(log, Contains("Tarnel-Quill " + std::string(kLogs) + " | a.log"));
  EXPECT_THAT(log, Contains("[-] Лог файл Tarnel-Quill скопировать НЕ удалось: [" +
                            std::string(kLogs) + "\\a.log] -> (Tarnel-Quill)(X)a.log"));
}

// With the setting off, or with no log folder, nothing is written or logged.
TEST_F(TarnelQuillTest, NothingWithoutTheSettingOrTheFolders) {
  m_.builder.File(std::string(kLogs) + "client.log", "one");
  Open();
  // Must follow Open, which turns the setting on.
  m_.settings().Set(Option::kTarnelQuill, false);
  CollectTarnelQuill(m_.ctx());
  EXPECT_TRUE(m_.LogLines().empty());
  EXPECT_TRUE(m_.WorkspaceFiles().empty());

  m_.settings().Set(Option::kTarnelQuill, true);
  CollectTarnelQuillLogs(m_.ctx(), "C:\\Nowhere\\", "(X)", "*.log");
  EXPECT_TRUE(m_.LogLines().empty());
  // Not even an index holding just the header may appear.
  EXPECT_FALSE(m_.InWorkspace(kIndex));
}

}  // namespace
}  // namespace kv
