#include "viewer/table_model.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/icu_codepages.h"
#include "platform/posix/icu_text.h"
#include "tests/support/test_machine.h"
#include "viewer/table_sort.h"

namespace kv {
namespace {

using Cells = std::vector<std::string>;

Cells Column(const TableModel& table, int column) {
  Cells cells;
  for (int r = 1; r < table.RowCount(); ++r) cells.emplace_back(table.Cell(r, column));
  return cells;
}

Cells RowOf(const TableModel& table, int row) {
  auto cells = table.RowCells(row);
  return Cells(cells.begin(), cells.end());
}

// A table of one column of data under the header "h".
TableModel OneColumn(const Cells& values) {
  std::string text = "h\r\n";
  for (const std::string& v : values) text += v + "\r\n";
  TableModel table;
  table.LoadText(text);
  return table;
}

class TableTest : public ::testing::Test {
 protected:
  IcuText text_;
  IcuCodePages codepages_{1251, 866};
};

TEST(TableLoadTest, FieldRules) {
  struct Case {
    const char* line;
    Cells row;
  } cases[] = {
      {"a\t\tc", {"a", " ", "c", "", "", ""}},
      {"a\tb\t", {"a", "b", "", "", "", ""}},
      {"1\t2\t3\t4\t5\t6\t7", {"1", "2", "3", "4", "5", "6"}},
      {"\tx", {" ", "x", "", "", "", ""}},
      {"\t", {" ", "", "", "", "", ""}},
      {"", {"", "", "", "", "", ""}},
      {"a\t\t\t\t\t\t", {"a", " ", " ", " ", " ", " "}},
  };
  for (const Case& c : cases) {
    TableModel table;
    table.LoadText(std::string("h\r\n") + c.line + "\r\n");
    EXPECT_EQ(RowOf(table, 1), c.row) << c.line;
  }
}

TEST(TableLoadTest, RowCountsAndLineEnds) {
  TableModel table;
  table.LoadText("Имя файла:\tБайт:\r\n");
  EXPECT_EQ(table.RowCount(), 2);  // the header and one empty row
  EXPECT_EQ(table.Cell(0, 0), "Имя файла:");
  EXPECT_EQ(RowOf(table, 1), Cells(6, ""));

  table.LoadText("h\na\rb\r\nc");  // LF, CR and CR LF all end lines
  EXPECT_EQ(table.RowCount(), 4);
  EXPECT_EQ(Column(table, 0), (Cells{"a", "b", "c"}));

  // A shorter file after a longer one leaves no stale rows.
  table.LoadText("x\r\ny\r\n");
  EXPECT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.Cell(0, 0), "x");
  EXPECT_TRUE(table.header_fixed());

  table.Clear();  // the header keeps its cells
  EXPECT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.Cell(0, 0), "x");
  EXPECT_EQ(table.Cell(1, 0), "");
}

TEST(TableLoadTest, LoadsAnsiFileOfTheMachine) {
  kvtest::MachineBuilder builder;
  builder.File("C:\\Data\\list.csv", "\xC8\xEC\xFF\t\xC1\xE0\xE9\xF2:\r\nfile.dll\t12\r\n");
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  Platform& platform = machine->platform();
  TableModel table;
  ASSERT_TRUE(table.LoadTable(platform.files, platform.codepages, "C:\\Data\\list.csv").ok());
  EXPECT_EQ(table.Cell(0, 0), "Имя");
  EXPECT_EQ(table.Cell(0, 1), "Байт:");
  EXPECT_EQ(table.Cell(1, 1), "12");
  EXPECT_FALSE(table.LoadTable(platform.files, platform.codepages, "C:\\Data\\none.csv").ok());
  EXPECT_EQ(table.RowCount(), 2);
}

// Each character is 7 pixels wide.
class FixedWidth : public TextMeasure {
 public:
  int TextWidth(std::string_view text) override { return static_cast<int>(text.size()) * 7; }
};

TEST(TableFitTest, WidestTextPlusFourPixels) {
  TableModel table;
  table.LoadText("Name\tB\r\nlonger name\t\tz\r\n");
  FixedWidth measure;
  table.FitAllColumns(measure);
  EXPECT_EQ(table.ColumnWidth(0), 11 * 7 + 4);  // the data row is wider than the header
  EXPECT_EQ(table.ColumnWidth(1), 7 + 4);       // "B" and the blank of the empty field
  EXPECT_EQ(table.ColumnWidth(3), 4);           // no text at all
  EXPECT_EQ(table.ColumnWidth(5), 4);
}

TEST_F(TableTest, SortByFirstColumnCollatesWithoutCase) {
  TableModel table;
  table.LoadText("h\r\nв\t2\r\nя\t\r\nб\t1\r\nВ\t1\r\nа\r\n");
  table.SortByFirstColumn(text_);
  // Case ignored; equal first cells (в/В) ordered by the rest of the row.
  EXPECT_EQ(Column(table, 0), (Cells{"а", "б", "В", "в", "я"}));
  EXPECT_EQ(Column(table, 1), (Cells{" ", "1", "1", "2", " "}));
  // Every empty cell of the sorted rows holds one blank now; the header
  // stays.
  EXPECT_EQ(RowOf(table, 1), (Cells{"а", " ", " ", " ", " ", " "}));
  EXPECT_EQ(table.Cell(0, 0), "h");
}

TEST_F(TableTest, SortByFirstColumnPutsLatinNamesBeforeCyrillicOnes) {
  TableModel table;
  table.LoadText(
      "h\r\nВелмар.exe\r\nzlib.dll\r\nАдрес.txt\r\nAcad.ini\r\nbase.dat\r\nБаза.mdb\r\n");
  table.SortByFirstColumn(text_);
  EXPECT_EQ(Column(table, 0),
            (Cells{"Acad.ini", "base.dat", "zlib.dll", "Адрес.txt", "База.mdb", "Велмар.exe"}));
}

// The first-column sort as the rule states it: each row keyed by its first
// cell, "@" and its six cells each followed by CR LF (empty cells as one
// blank), the keys sorted stably by Collate without regard to case.
std::vector<Cells> LiteralFirstColumnSort(const TableModel& table, Text& text) {
  std::vector<std::pair<std::string, Cells>> keyed;
  for (int r = 1; r < table.RowCount(); ++r) {
    Cells cells = RowOf(table, r);
    for (std::string& cell : cells) {
      if (cell.empty()) cell = " ";
    }
    std::string key = cells[0] + "@";
    for (const std::string& cell : cells) key += cell + "\r\n";
    keyed.emplace_back(std::move(key), std::move(cells));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&text](const auto& a, const auto& b) {
    return text.Collate(a.first, b.first, true) < 0;
  });
  std::vector<Cells> rows;
  for (auto& [key, cells] : keyed) rows.push_back(std::move(cells));
  return rows;
}

TEST_F(TableTest, SortByFirstColumnMatchesTheRuleOnLibraryInventories) {
  // The shape of real libraries: a few names again and again in many
  // folders, with case variants, names that begin other names, a character
  // the collation ignores, Cyrillic (Ё among it, which takes the collator's
  // slow way), empty cells and cells sharing long beginnings.
  const Cells names = {"aa.dll",     "AA.DLL",   "aa",     "aa@b",       "aa.dll.bak", "Aa-b.dll",
                       "a\x01a.dll", "Елка.txt", "модуль", "Модуль.dll", "part1",      "part10",
                       "",           "z_z",      "Z z",    "readme.txt", "ёлка.txt"};
  const Cells sizes = {"1", "10", "2", "", "100"};
  const Cells folders = {"C:\\Zelvant\\Lib\\", "c:\\zelvant\\lib\\", "D:\\Компонент\\",
                         "D:\\Компонент1\\", ""};
  std::mt19937 random(17);
  for (int round = 0; round < 21; ++round) {
    std::string text = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n";
    // The last round: mostly names of their own, as a folder of documents.
    const bool own_names = round == 20;
    const int rows = own_names ? 3000 : 1 + static_cast<int>(random() % 400);
    for (int r = 0; r < rows; ++r) {
      if (own_names && r % 4 != 0) {
        text += "doc" + std::to_string(random() % 100000) + ".txt\t1\t\t\t\t\r\n";
        continue;
      }
      // Every other round leaves out "ёлка.txt", so every row has a key.
      const size_t kinds = names.size() - (round % 2 == 0 ? 1 : 0);
      text += names[random() % kinds] + "\t" + sizes[random() % sizes.size()] + "\t01.02.2021\t\t" +
              std::to_string(random() % 4) + "\t" + folders[random() % folders.size()] + "\r\n";
    }
    TableModel table;
    table.LoadText(text);
    const std::vector<Cells> expected = LiteralFirstColumnSort(table, text_);
    table.SortByFirstColumn(text_);
    ASSERT_EQ(table.RowCount(), rows + 1);
    for (int r = 1; r <= rows; ++r) {
      ASSERT_EQ(RowOf(table, r), expected[r - 1]) << "round " << round << ", row " << r;
    }
  }
}

TEST(TableSortTest, ParsesCellIntegers) {
  struct Case {
    const char* cell;
    std::optional<int32_t> value;
  } cases[] = {
      {"10", 10},
      {"  -7", -7},
      {"+3", 3},
      {"$1F", 31},
      {"0x10", 16},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"1 ", std::nullopt},
      {"1x", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"-", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCellInteger(c.cell), c.value) << c.cell;
}

TEST_F(TableTest, HeaderClickOrders) {
  struct Case {
    Cells before, after;
  } cases[] = {
      {{"10", "9", "100"}, {"9", "10", "100"}},
      {{"b", "A", "c"}, {"A", "b", "c"}},
      {{"10", "a", "9"}, {"9", "10", "a"}},
      // A mixed column is sorted by the passes themselves, not as a
      // consistent order would be ("1x" < "9" as texts).
      {{"10", "9", "1x"}, {"9", "10", "1x"}},
      {{"1x", "10", "9"}, {"10", "1x", "9"}},
      {{"$10", "9", "0x1"}, {"0x1", "9", "$10"}},
      // ANSI codes: ё (0xB8) comes before а (0xE0); Latin before Cyrillic.
      {{"б", "Ё", "а", "z"}, {"z", "Ё", "а", "б"}},
      // Blanks and empty cells are texts and sort first.
      {{"x", "", " "}, {"", " ", "x"}},
  };
  TableOptions sortable;
  sortable.not_sort = false;
  for (const Case& c : cases) {
    TableModel table = OneColumn(c.before);
    EXPECT_TRUE(table.SortByColumn(0, sortable, text_, codepages_));
    EXPECT_EQ(Column(table, 0), c.after);
  }
}

TEST_F(TableTest, HeaderClickKeepsRowsWholeAndEqualRowsInOrder) {
  TableModel table;
  table.LoadText("h\th2\r\nb\t1\r\na\t2\r\nB\t3\r\na\t4\r\n");
  TableOptions sortable;
  sortable.not_sort = false;
  ASSERT_TRUE(table.SortByColumn(0, sortable, text_, codepages_));
  EXPECT_EQ(Column(table, 0), (Cells{"a", "a", "b", "B"}));
  EXPECT_EQ(Column(table, 1), (Cells{"2", "4", "1", "3"}));
}

TEST_F(TableTest, HeaderClickThatDoesNothing) {
  TableOptions defaults;  // "Не сортировать по столбцу" on
  TableModel table = OneColumn({"b", "a"});
  EXPECT_FALSE(table.SortByColumn(0, defaults, text_, codepages_));
  EXPECT_EQ(Column(table, 0), (Cells{"b", "a"}));

  TableOptions sortable;
  sortable.not_sort = false;
  TableModel single = OneColumn({"b"});
  EXPECT_FALSE(single.SortByColumn(0, sortable, text_, codepages_));
  EXPECT_EQ(Column(single, 0), (Cells{"b"}));
}

// The passes over adjacent pairs, kept as the reference for the sort: a
// pass swaps every pair out of order; the sort ends after a pass without a
// swap, and after one pass per row at the latest. Returns whether it ended
// with a pass without a swap.
bool BubbleSort(std::vector<HeaderSortKey>& keys, Cells& cells) {
  bool swapped = true;
  for (size_t pass = 0; swapped && pass < keys.size(); ++pass) {
    swapped = false;
    for (size_t r = 0; r + 1 < keys.size(); ++r) {
      if (HeaderOutOfOrder(keys[r], keys[r + 1])) {
        std::swap(keys[r], keys[r + 1]);
        std::swap(cells[r], cells[r + 1]);
        swapped = true;
      }
    }
  }
  return !swapped;
}

TEST_F(TableTest, HeaderKeysSortConsistentlyOnlyWhenNumbersAgreeWithTexts) {
  struct Case {
    Cells cells;
    bool consistent;
  } cases[] = {
      {{"10", "9", "-1", "0x20"}, true},  // numbers only
      {{"b", "10", "a"}, true},           // one number is compared as a text only
      {{"10", "", "9", " "}, true},       // blanks come before every number as texts
      {{"10", "9", "x"}, true},           // both numbers are below "x" as texts
      {{"10", "9", "1x"}, false},         // 9 < 10, but "10" < "1x" < "9"
      {{"5", "05", "3", "04"}, true},     // numbers only, equal values
      {{"5", "05", "0a"}, false},         // 5 and 05 equal, but "05" < "0a" < "5"
      {{"1", "2", "10x", "3"}, true},     // "10x" sits between "1" and "2" and 1 < 2
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> views(c.cells.begin(), c.cells.end());
    EXPECT_EQ(HeaderKeysSortConsistently(HeaderSortKeys(views, text_, codepages_)), c.consistent)
        << ::testing::PrintToString(c.cells);
  }
}

TEST_F(TableTest, HeaderClickMatchesBubbleSortOnRandomColumns) {
  // Pools of only numbers, only texts, and both: where the comparison is
  // consistent the fast sort answers and must agree with the passes; mixed
  // columns are often inconsistent. Duplicates are frequent so that
  // stability matters.
  const Cells numbers = {"1", "-1", " 5", "$A", "0x0A", "10", "+10", "2147483647", "-20", "0"};
  const Cells texts = {"", " ", "a", "A", "ab", "Б", "б", "ё", "Ё", "1x", "a b", "z", "$"};
  Cells mixed = numbers;
  mixed.insert(mixed.end(), texts.begin(), texts.end());
  const Cells* const pools[] = {&numbers, &texts, &mixed};
  std::mt19937 random(20240611);
  TableOptions sortable;
  sortable.not_sort = false;
  int consistent_mixed = 0, inconsistent = 0;
  for (int round = 0; round < 900; ++round) {
    Cells pool = *pools[round % 3];
    // A few kinds of cell make more mixed columns consistent.
    std::shuffle(pool.begin(), pool.end(), random);
    pool.resize(1 + random() % pool.size());
    const size_t n = 2 + random() % 30;
    Cells values;
    for (size_t i = 0; i < n; ++i) values.push_back(pool[random() % pool.size()]);
    // Second column: the original position, to see where each row went.
    std::string file = "h\ti\r\n";
    for (size_t i = 0; i < n; ++i) file += values[i] + "\t" + std::to_string(i) + "\r\n";
    TableModel table;
    table.LoadText(file);

    Cells rows;
    std::vector<std::string_view> views;
    for (int r = 1; r < table.RowCount(); ++r) {
      rows.push_back(std::string(table.Cell(r, 1)));
      views.push_back(table.Cell(r, 0));
    }
    std::vector<HeaderSortKey> keys = HeaderSortKeys(views, text_, codepages_);
    const bool consistent = HeaderKeysSortConsistently(keys);
    const bool settled = BubbleSort(keys, rows);
    if (consistent) {
      // A consistent order settles before the bound on passes matters.
      EXPECT_TRUE(settled) << "round " << round;
      if (round % 3 == 2) ++consistent_mixed;
    } else {
      ++inconsistent;
    }

    ASSERT_TRUE(table.SortByColumn(0, sortable, text_, codepages_));
    ASSERT_EQ(Column(table, 1), rows) << "round " << round;
  }
  // Both kinds of mixed column were tried.
  EXPECT_GT(consistent_mixed, 10);
  EXPECT_GT(inconsistent, 10);
}

TEST(TableCopyTest, SelectedRowsWithTabsAndLineEnds) {
  TableModel table;
  table.LoadText("h\r\na\tb\tc\td\te\tf\r\n1\t\t3\r\nlast\r\n");
  table.SelectRows(2, 1);
  EXPECT_EQ(table.CopySelectedRows(), "a\tb\tc\td\te\tf\r\n1\t \t3\t\t\t\r\n");
}

TEST_F(TableTest, FindInTable) {
  // Row 5 column 2, row 6 columns 0 and 2 and row 8 column 0 hold the text.
  TableModel found;
  found.LoadText(
      "h\r\nr1\r\nr2\r\nr3\r\nr4\r\nr5\tx\tМатч\r\nМАТЧ один\tx\tматч два\r\nr7\r\nматч\r\n");

  found.SetCurrentCell(0, 1);
  ASSERT_TRUE(found.FindInTable("матч", false, text_));
  EXPECT_EQ(found.current_row(), 5);
  EXPECT_EQ(found.current_column(), 2);
  // A new search starts at the current cell itself.
  ASSERT_TRUE(found.FindInTable("матч", false, text_));
  EXPECT_EQ(found.current_row(), 5);
  // Continuing passes over row 6 column 0 and resumes at column 2.
  ASSERT_TRUE(found.FindInTable("матч", true, text_));
  EXPECT_EQ(found.current_row(), 6);
  EXPECT_EQ(found.current_column(), 2);
  ASSERT_TRUE(found.FindInTable("матч", true, text_));
  EXPECT_EQ(found.current_row(), 8);
  EXPECT_EQ(found.current_column(), 0);
  // The end of the table: no wrap, the current cell stays.
  EXPECT_FALSE(found.FindInTable("матч", true, text_));
  EXPECT_EQ(found.current_row(), 8);
  found.SetCurrentCell(0, 1);
  EXPECT_FALSE(found.FindInTable("", false, text_));
  EXPECT_EQ(found.current_row(), 1);
  EXPECT_EQ(TableNotFoundMessage("матч"), "\"матч\" не найдено");
}

TEST(TableDeleteTest, RowsMoveUpAndTheLastOneUnfixesTheHeader) {
  TableModel table;
  table.LoadText("h\r\na\r\nb\r\nc\r\n");
  table.DeleteRow(1);
  EXPECT_EQ(Column(table, 0), (Cells{"b", "c"}));
  EXPECT_EQ(table.current_row(), 1);
  table.DeleteRow(2);
  EXPECT_EQ(table.current_row(), 1);  // the row after it is gone: the last row
  table.DeleteRow(0);                 // the header is never deleted
  EXPECT_EQ(table.RowCount(), 2);
  table.DeleteRow(1);
  EXPECT_EQ(table.RowCount(), 1);
  EXPECT_FALSE(table.header_fixed());
  EXPECT_EQ(table.current_row(), 0);
  table.LoadText("h\r\nx\r\n");
  EXPECT_TRUE(table.header_fixed());
}

TEST(TableColorTest, ZebraTint) {
  struct Case {
    int brightness;
    uint8_t channel;
  } cases[] = {{75, 239}, {25, 208}, {95, 252}, {50, 224}, {0, 208}, {200, 252}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZebraTint(c.brightness), (Rgb{c.channel, c.channel, c.channel})) << c.brightness;
  }
}

TEST(TableColorTest, CellLooks) {
  TableModel table;
  table.LoadText("h\r\nSetup.EXE\tLib.Dll\treadme\t.ini\tx.ocx\ta.dll.bak\r\n2\r\n3\r\n4\r\n");
  table.SetCurrentCell(0, 3);
  TableOptions options;
  const Rgb tint{239, 239, 239};
  // Zebra on even rows (the header too), never on the current row.
  for (int row : {0, 2, 4}) EXPECT_EQ(table.CellColors(row, 1, false, options).background, tint);
  for (int row : {1, 3}) EXPECT_FALSE(table.CellColors(row, 1, false, options).background);
  struct Case {
    int column;
    std::optional<Rgb> color;
  } cases[] = {{0, Rgb{255, 0, 0}}, {1, Rgb{0, 128, 0}}, {2, std::nullopt},
               {3, Rgb{0, 0, 255}}, {4, Rgb{128, 0, 0}}, {5, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(table.CellColors(1, c.column, false, options).text_color, c.color) << c.column;
  }
  table.SetCurrentCell(0, 1);
  EXPECT_EQ(table.CellColors(1, 0, false, options), CellLook{});
  EXPECT_EQ(table.CellColors(2, 0, true, options), CellLook{});  // the focused cell
  options.zebra = false;
  options.highlight = false;
  EXPECT_EQ(table.CellColors(2, 0, false, options), CellLook{});
}

TEST(TableOpenTest, DoubleClickOpensOnlyFilesOfTheSlot) {
  kvtest::MachineBuilder builder;
  builder.File("C:\\Slot\\programs.csv", "x").File("C:\\secret.exe", "x");
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  Files& files = machine->platform().files;
  EXPECT_EQ(CellFileToOpen(files, "C:\\Slot", "programs.csv"), "C:\\Slot\\programs.csv");
  for (const char* cell :
       {"missing.txt", "..\\secret.exe", "C:\\secret.exe", "../secret.exe", "..", ""}) {
    EXPECT_EQ(CellFileToOpen(files, "C:\\Slot", cell), std::nullopt) << cell;
  }
}

TEST(TableMoveTest, ColumnsAndRowsMoveWithTheirCells) {
  TableModel table;
  table.LoadText("A\tB\tC\r\na\tb\tc\r\nx\r\n");
  table.SetColumnWidth(0, 50);
  table.MoveColumn(0, 2);
  EXPECT_EQ(RowOf(table, 0), (Cells{"B", "C", "A", "", "", ""}));
  EXPECT_EQ(RowOf(table, 1), (Cells{"b", "c", "a", "", "", ""}));
  EXPECT_EQ(table.ColumnWidth(2), 50);
  table.MoveRow(2, 1);
  EXPECT_EQ(table.Cell(1, 2), "x");
}

}  // namespace
}  // namespace kv
