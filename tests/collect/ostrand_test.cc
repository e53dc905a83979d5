// Ostrand and Tabulor: the Directory fallback, the file reports and the
// version block, the CSV logs' index across runs, and Tabulor's blocks
// with and without its executable.

#include "collect/products/ostrand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/product_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Ends in a backslash, which matters in CollectCsvLogs: the tail added there starts with another
// one.
constexpr char kTemp[] = "C:\\Users\\user\\AppData\\Local\\Temp\\";
// The folder where the tests put the CSV logs, spelled with single backslashes. It must stay the
// folder that CollectCsvLogs searches.
constexpr char kCsv[] = "C:\\Users\\user\\AppData\\Local\\Temp\\Ostrand\\Logs\\";

// The values land directly under the header of subkey 9.3, so they must be whole .reg lines, each
// with its own line end. CurrentVersion is fixed at 9.3, which is why the version block is
// expected as "Версия Ostrand 9.3:".
std::string OstrandKey(const std::string& values) {
  return std::string(kvtest::kRegFileHeader) +
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Ostrand]\r\n"
         "\"CurrentVersion\"=\"9.3\"\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Ostrand\\9.3]\r\n" +
         values;
}

// Compares line starts only. For an expected line this leaves the tail open, such as a date; for a
// forbidden one it rules out the whole family, so "Файл: " excludes every file report.
bool HasLine(const std::vector<std::string>& log, const std::string& prefix) {
  for (const std::string& line : log) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// All cases share the same files, so the differences in the log come from the registry values and
// the setting alone.
TEST(OstrandTest, LocationFileReportsAndVersionBlock) {
  struct Case {
    const char* name;
    const char* values;  // of the version subkey
    bool setting;
    std::vector<std::string> present;  // line prefixes the log holds
    std::vector<std::string> absent;   // line prefixes it must not hold
  };
  // The sizes follow from the files made below: "MZ" gives 2 bytes for Ostrand.exe and "12345"
  // gives 5 for BrakwellX.ocx. BrakwellBtns.dll is never created, so it must get no report. In the
  // second case the two folders part: the list comes from C:\Other\, the reports from C:\Ostrand\,
  // and Data.ini, which exists only under C:\Ostrand\, is not copied.
  const std::vector<Case> cases = {
      {"Directory only: exported, listed and copied from",
       "\"Directory\"=\"C:\\\\Ostrand\\\\\"\r\n\"ProductVersion\"=\"9.3.2.1406\"\r\n",
       true,
       {"    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Ostrand] ---> \"(REG)Ostrand.txt\"",
        "Список файлов Ostrand в папке [C:\\Ostrand\\]",
        "[C:\\Ostrand\\data\\Data.ini] ---> \"(Ostrand)Data.ini\"",
        "Файл: C:\\Ostrand\\bin\\Ostrand.exe", "C:\\Ostrand\\bin\\Ostrand.exe\t - 2 байт",
        "Файл: C:\\Ostrand\\bin\\BrakwellX.ocx", "Размер файла в байтах: 5",
        "Версия Ostrand 9.3:", "9.3.2.1406"},
       {"Не могу получить список файлов Ostrand", "Файл: C:\\Ostrand\\bin\\BrakwellBtns.dll"}},
      {"InstallPath wins for the folder, Directory names the files",
       "\"InstallPath\"=\"C:\\\\Other\\\\\"\r\n\"Directory\"=\"C:\\\\Ostrand\\\\\"\r\n",
       true,
       {"Список файлов Ostrand в папке [C:\\Other\\]", "Файл: C:\\Ostrand\\bin\\Ostrand.exe"},
       {"Версия Ostrand", "[C:\\Ostrand\\data\\Data.ini] --->"}},
      {"no folder at all: the absence line, no reports",
       "\"ProductVersion\"=\"9.3.2.1406\"\r\n",
       true,
       {"Не могу получить список файлов Ostrand, нет параметра реестра", "Версия Ostrand 9.3:"},
       {"Файл: ", "    [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Ostrand]"}},
      {"setting off: no branch, no list, no CSV logs; copies and reports stay",
       "\"Directory\"=\"C:\\\\Ostrand\\\\\"\r\n",
       false,
       {"[C:\\Ostrand\\data\\Data.ini] ---> \"(Ostrand)Data.ini\"",
        "Файл: C:\\Ostrand\\bin\\Ostrand.exe"},
       {"    [HKEY_LOCAL_MACHINE", "Список файлов Ostrand", "Не могу получить", "day.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::ProductMachine m;
    m.builder.Registry(OstrandKey(c.values))
        .File("C:\\Ostrand\\bin\\Ostrand.exe", "MZ")
        .File("C:\\Ostrand\\bin\\BrakwellX.ocx", "12345")
        .File("C:\\Ostrand\\data\\Data.ini", "[a]\r\n")
        .File("C:\\Other\\x.txt", "x")
        .File(std::string(kCsv) + "day.csv", "a;b\r\n");
    m.Open();
    m.settings().Set(Option::kOstrand, c.setting);
    CollectOstrand(m.ctx());
    const std::vector<std::string> log = m.LogLines();
    // The heading is expected in every case, the one with the setting off included.
    EXPECT_THAT(log, Contains("********************* САПР ТП ОСТРАНД / Справочник технолога "
                              "*********************"));
    for (const std::string& line : c.present) EXPECT_TRUE(HasLine(log, line)) << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(HasLine(log, line)) << line;
    // The CSV logs lie in the user's temporary folder, so they depend on the setting and not on
    // the install folder: the case without a folder still copies day.csv.
    EXPECT_EQ(m.InWorkspace("(Ostrand)(Tmp)day.csv"), c.setting);
  }
}

// Two entries should be taken, a.csv and b.CSV, the second showing that letter case is ignored.
// Two should be passed over: notes.txt by its extension, and old.csv because it is a folder
// although its name fits the pattern.
void OpenWithCsvLogs(kvtest::ProductMachine& m) {
  m.builder.File(std::string(kCsv) + "a.csv", "1;2\r\n")
      .File(std::string(kCsv) + "b.CSV", "3;4;5\r\n")
      .File(std::string(kCsv) + "notes.txt", "x")
      .File(std::string(kCsv) + "old.csv\\inner.csv", "folder named like a log");
  m.Open();
  m.settings().Set(Option::kOstrand, true);
}

// Calls the CSV step directly, so no registry key is needed. Joining kTemp and the tail gives
// "Temp\\Ostrand" with two backslashes; the expected log and index texts repeat that doubled form,
// so changing the join here breaks them.
void CollectCsvLogs(kvtest::ProductMachine& m) {
  CollectOstrandCsvLogs(m.ctx(), std::string(kTemp) + "\\Ostrand\\Logs", "*.csv", "(Tmp)");
}

// Splits the index at its line ends without adding an empty line for the final one. For
// "h\r\nold\t1\r\n" the loop takes "h" at 0 and "old\t1" at 3, then at becomes 10, the size of the
// text, and it stops. A last line without an ending is taken to the end of the text.
std::vector<std::string> IndexLines(kvtest::ProductMachine& m) {
  std::vector<std::string> lines;
  const std::string text = m.WorkspaceText(kOstrandLogIndex);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

TEST(OstrandCsvLogsTest, CopiesMatchingFilesAndIndexesEach) {
  kvtest::ProductMachine m;
  OpenWithCsvLogs(m);
  m.ctx().log.SetDebugMode(true);
  CollectCsvLogs(m);
  EXPECT_EQ(m.WorkspaceText("(Ostrand)(Tmp)a.csv"), "1;2\r\n");
  EXPECT_TRUE(m.InWorkspace("(Ostrand)(Tmp)b.CSV"));
  EXPECT_FALSE(m.InWorkspace("(Ostrand)(Tmp)notes.txt"));
  // Neither the folder nor the inner.csv inside it is collected; the index size checked below
  // confirms that inner.csv got no row.
  EXPECT_FALSE(m.InWorkspace("(Ostrand)(Tmp)old.csv"));
  const std::vector<std::string> index = IndexLines(m);
  // The header and one row each for a.csv and b.CSV. It has to be an ASSERT, since the elements
  // are read by index next.
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0], "Имя файла:\tБайт:\tДата:\tПуть:\t \t ");
  // The 5 is the size of "1;2\r\n": three characters and the line end. The date that follows is
  // left unchecked.
  EXPECT_THAT(index[1], HasSubstr("(Ostrand)(Tmp)a.csv\t5\t"));
  EXPECT_THAT(index[1],
              HasSubstr("\tC:\\Users\\user\\AppData\\Local\\Temp\\\\Ostrand\\Logs\t \t "));
  const std::vector<std::string> log = m.LogLines();
  EXPECT_THAT(log, Contains("Условие поиска csv файлов ОСТРАНД: "
                            "C:\\Users\\user\\AppData\\Local\\Temp\\\\Ostrand\\Logs | *.csv"));
  EXPECT_THAT(log, Contains("a.csv (Ostrand)(Tmp)  [C:\\Users\\user\\AppData\\Local\\Temp\\\\"
                            "Ostrand\\Logs]"));
  EXPECT_THAT(log, Contains("[C:\\Users\\user\\AppData\\Local\\Temp\\\\Ostrand\\Logs\\a.csv] "
                            "---> \"(Ostrand)(Tmp)a.csv\""));
}

// The row counts add up as header, earlier row and new copies: 1+0+2 = 3, 1+1+2 = 4, and 1+1+1 = 3
// when a.csv is already there and only b.CSV is new.
TEST(OstrandCsvLogsTest, EarlierRunsIndexGrowsAndExistingCopiesStay) {
  struct Case {
    const char* name;
    bool earlier_index;  // an index with one row is in the workspace
    bool earlier_copy;   // "(Ostrand)(Tmp)a.csv" is in the workspace
    size_t rows;         // index lines afterwards, header included
  };
  const Case cases[] = {
      {"fresh workspace", false, false, 3},
      {"index continued", true, false, 4},
      {"copy already there: no row for it", true, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::ProductMachine m;
    OpenWithCsvLogs(m);
    Files& files = m.ctx().platform.files;
    if (c.earlier_index) {
      // Stores a header line and one row. The collector must append below them and not write a
      // second header, or the count of 4 would not hold.
      ASSERT_TRUE(files
                      .WriteFileBytes(m.ctx().WorkspaceFile(kOstrandLogIndex),
                                      "\xC8\xEC\xFF \xF4\xE0\xE9\xEB\xE0:\tx\r\nold\t1\r\n")
                      .ok());
    }
    if (c.earlier_copy) {
      ASSERT_TRUE(
          files.WriteFileBytes(m.ctx().WorkspaceFile("(Ostrand)(Tmp)a.csv"), "earlier").ok());
    }
    CollectCsvLogs(m);
    const std::vector<std::string> index = IndexLines(m);
    EXPECT_EQ(index.size(), c.rows);
    // The earlier row must keep its place right under the header. The size is tested because the
    // EXPECT above lets the test go on with a shorter index.
    if (c.earlier_index && index.size() > 1) {
      EXPECT_EQ(index[1], "old\t1");
    }
    const std::string failed =
        "[-] Лог файл Ostrand скопировать НЕ удалось: [C:\\Users\\user\\AppData\\Local\\Temp\\\\"
        "Ostrand\\Logs\\a.csv] -> (Ostrand)(Tmp)a.csv";
    // Checked in both directions: the failure line appears when the copy was there before and is
    // absent otherwise.
    EXPECT_EQ(HasLine(m.LogLines(), failed), c.earlier_copy);
    // An existing copy is kept as it was, not overwritten with the new "1;2\r\n".
    EXPECT_EQ(m.WorkspaceText("(Ostrand)(Tmp)a.csv"), c.earlier_copy ? "earlier" : "1;2\r\n");
  }
}

// The executable decides the file report, while the export and the file list need both the
// executable and the setting.
TEST(TabulorTest, BlocksWithAndWithoutTheExecutable) {
  struct Case {
    const char* name;
    bool executable;
    bool setting;
    bool exported;
  };
  const Case cases[] = {
      {"executable and setting", true, true, true},
      {"setting off", true, false, false},
      {"executable missing", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::ProductMachine m;
    // Only Directory is given, with no InstallPath, so the install folder has to come from the
    // fallback. The SQL server type sits in a subkey of the version.
    m.builder.Registry(
        std::string(kvtest::kRegFileHeader) +
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Tabulor]\r\n"
        "\"CurrentVersion\"=\"4.1\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Tabulor\\4.1]\r\n"
        "\"Directory\"=\"C:\\\\Tabulor\\\\\"\r\n\"ProductVersion\"=\"4.1.0.512\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvant\\Tabulor\\4.1\\"
        "BDConnection]\r\n\"TypeSQLServer\"=\"MSSQL\"\r\n");
    // Keeps C:\Tabulor in existence when the executable is left out, so that case tests a missing
    // file and not a missing folder.
    m.builder.File("C:\\Tabulor\\data.ini", "x");
    if (c.executable) m.builder.File("C:\\Tabulor\\TechReference.exe", "MZ");
    m.Open();
    m.settings().Set(Option::kTabulor, c.setting);
    CollectTabulor(m.ctx());
    const std::vector<std::string> log = m.LogLines();
    // The size is that of "MZ". With the executable absent no such line may appear.
    EXPECT_EQ(HasLine(log, "C:\\Tabulor\\TechReference.exe\t - 2 байт  -  \t"), c.executable);
    EXPECT_EQ(m.InWorkspace("(REG)Tabulor.txt"), c.exported);
    EXPECT_EQ(m.InWorkspace("(Tabulor)Files.csv"), c.exported);
    // Holds without the executable too: the list is then skipped silently.
    EXPECT_THAT(log, Not(Contains(HasSubstr("Не могу получить список файлов Tabulor"))));
    // The version and SQL server blocks appear in every case.
    EXPECT_THAT(log, Contains("Версия УТС 4.1:"));
    EXPECT_THAT(log, Contains("4.1.0.512"));
    EXPECT_THAT(log, Contains("SQLServer УТС:"));
    EXPECT_THAT(log, Contains("MSSQL"));
  }
}

}  // namespace
}  // namespace kv
