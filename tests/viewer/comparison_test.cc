/*
 * Checks which lines and table rows the comparison removes from two sides as equal and which it
 * leaves. Small literal inputs are turned into panes or tables, compared, and read back as plain
 * vectors. The text cases and the row cases also run through the plain scan, so the expected
 * result and the agreement of both algorithms are tested together. Further tests cover the path
 * rule, the choice of options from settings, and how two slots decide between comparing texts,
 * comparing tables and doing nothing.
 */
#include "viewer/comparison.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/icu_text.h"
#include "settings/settings.h"
#include "tests/support/test_machine.h"
#include "tests/viewer/comparison_oracle.h"
#include "viewer/comparison_rules.h"
#include "viewer/slot_pane.h"

namespace kv {
namespace {

using Lines = std::vector<std::string>;
using Row = std::vector<std::string>;

// Fixes the column numbers the row tests use: 0 name, 1 size, 2 date, 3 version, 4 digest, 5 path.
const char* const kHeader = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:";

TextPane PaneOf(const Lines& lines) {
  TextPane pane;
  std::vector<Paragraph> paragraphs;
  for (const std::string& line : lines) paragraphs.push_back(Paragraph::Plain(line));
  pane.SetParagraphs(std::move(paragraphs));
  return pane;
}

// A line that finds a partner disappears from both panes, and the next search starts after that
// partner. In the second case A pairs at index 1, B sees only index 2 and stays, and C still pairs
// there, so B is left on both sides.
TEST(CompareTextsTest, PairsEqualLinesFromThePartnersPosition) {
  struct Case {
    Lines one, two, left1, left2;
  } cases[] = {
      {{"x", "y", "", "x"}, {"x", "y", "", "x"}, {}, {}},
      // A pairs at the second line; B then scans only from after it.
      {{"A", "B", "C"}, {"B", "A", "C"}, {"B"}, {"B"}},
      {{"B"}, {"B"}, {}, {}},
      {{"Выберите подкатегорию"}, {"Выберите подкатегорию"}, {}, {}},
      // Case and blanks count.
      {{"a", "a "}, {"A", "a"}, {"a "}, {"A"}},
      // Duplicates pair one for one.
      {{"d", "d", "d"}, {"d", "e", "d"}, {"d"}, {"e"}},
      {{"line", "Файл: x.txt не найден"}, {"Файл: x.txt не найден"}, {"line"}, {}},
      {{}, {"only"}, {}, {"only"}},
  };
  for (const Case& c : cases) {
    TextPane pane1 = PaneOf(c.one), pane2 = PaneOf(c.two);
    CompareTexts(pane1, pane2);
    EXPECT_EQ(pane1.Lines(), c.left1);
    EXPECT_EQ(pane2.Lines(), c.left2);
    // The scan edits its arguments, so it gets fresh copies of the case instead of the panes
    // already compared.
    Lines scan1 = c.one, scan2 = c.two;
    CompareLinesByScan(scan1, scan2);
    EXPECT_EQ(scan1, c.left1);
    EXPECT_EQ(scan2, c.left2);
  }
}

// The first press leaves B on both sides because the search had moved past it. The second press
// starts again from the top and pairs the two.
TEST(CompareTextsTest, PressingAgainComparesWhatRemains) {
  TextPane pane1 = PaneOf({"A", "B", "C"}), pane2 = PaneOf({"B", "A", "C"});
  CompareTexts(pane1, pane2);
  CompareTexts(pane1, pane2);
  EXPECT_EQ(pane1.LineCount(), 0u);
  EXPECT_EQ(pane2.LineCount(), 0u);
}

// Removing a paragraph must leave the runs of the others untouched, and pane 2 must end with the
// word wrap of pane 1.
TEST(CompareTextsTest, KeepsStylesAndWordWrapOfPaneOne) {
  std::vector<Paragraph> styled(2);
  styled[0].runs.push_back({"same", {}});
  TextStyle bold;
  bold.bold = true;
  // Two runs with different styles form one paragraph, so a comparison that rebuilt paragraphs
  // from their plain text would lose the bold part and fail here.
  styled[1].runs.push_back({"long paragraph that wraps ", bold});
  styled[1].runs.push_back({"over lines", {}});
  TextPane pane1, pane2 = PaneOf({"same"});
  pane1.SetParagraphs(styled);
  pane1.SetWordWrap(true);
  pane2.SetWordWrap(false);
  CompareTexts(pane1, pane2);
  ASSERT_EQ(pane1.paragraphs().size(), 1u);
  EXPECT_EQ(pane1.paragraphs()[0], styled[1]);
  EXPECT_TRUE(pane1.word_wrap());
  EXPECT_TRUE(pane2.word_wrap());

  // The opposite setting shows that the value is copied from pane 1 and not merged: one pane on
  // and one off gives on above and off here.
  pane1.SetWordWrap(false);
  pane2.SetWordWrap(true);
  CompareTexts(pane1, pane2);
  EXPECT_FALSE(pane1.word_wrap());
  EXPECT_FALSE(pane2.word_wrap());
}

// The part starts at the first marker, so a second marker further on stays inside it, and a path
// without a marker is kept whole. Doubled backslashes shrink in one pass from the left: three
// become two, because the first two make one and the third has no partner.
TEST(CompareRulesTest, PathPart) {
  struct Case {
    const char* path;
    const char* part;
  } cases[] = {
      {"c:\\program files\\zelvant\\velmar-3d\\bin\\", "\\zelvant\\velmar-3d\\bin\\"},
      {"d:\\\\apps\\\\zelvant\\\\velmar-3d\\\\bin\\\\", "\\zelvant\\velmar-3d\\bin\\"},
      {"c:\\zelvant\\a\\zelvant\\b\\", "\\zelvant\\a\\zelvant\\b\\"},
      {"c:\\other\\", "c:\\other\\"},
      {"\\\\\\", "\\\\"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PathPart(c.path), c.part) << c.path;
}

// Joins the cells with tabs under the shared header and loads the text, so the rows pass through
// the same parsing as a file. This matters for empty cells, whose stored form depends on their
// place in the row.
TableModel InventoryOf(const std::vector<Row>& rows) {
  std::string text = std::string(kHeader) + "\r\n";
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + row[i];
    text += "\r\n";
  }
  TableModel table;
  table.LoadText(text);
  return table;
}

std::vector<Row> DataRows(const TableModel& table) {
  std::vector<Row> rows;
  // Starts at 1 because row 0 is the header, which the comparison does not remove.
  for (int r = 1; r < table.RowCount(); ++r) {
    auto cells = table.RowCells(r);
    rows.emplace_back(cells.begin(), cells.end());
  }
  return rows;
}

class CompareTablesTest : public ::testing::Test {
 protected:
  // Compares with the indexed and the plain algorithm, checks that both
  // agree, and returns whether the two one-row tables paired.
  bool Pairs(const Row& row1, const Row& row2, const ComparisonOptions& options) {
    // Each algorithm gets its own pair of tables, since both delete the rows they pair.
    TableModel fast1 = InventoryOf({row1}), fast2 = InventoryOf({row2});
    TableModel scan1 = InventoryOf({row1}), scan2 = InventoryOf({row2});
    CompareTables(fast1, fast2, text_, options);
    CompareTablesByScan(scan1, scan2, text_, options);
    EXPECT_EQ(DataRows(fast1), DataRows(scan1));
    EXPECT_EQ(DataRows(fast2), DataRows(scan2));
    // A pairing takes one row from each side, so two tables that started equal in size must still
    // be equal.
    EXPECT_EQ(fast1.RowCount(), fast2.RowCount());
    // Only the header is left when the single data row found its partner.
    return fast1.RowCount() == 1;
  }

  // Unlike an ASCII-only helper, this one also folds Cyrillic, which the case with the upper-case
  // and lower-case file name needs.
  IcuText text_;
};

TEST_F(CompareTablesTest, RowTests) {
  const Row base = {"a.dll", "100",    "01.02.2020 10:00:00",
                    "1.0",   "ABCDEF", "C:\\Program Files\\Zelvant\\VELMAR-3D\\Bin\\"};
  // Returns a copy of the base row with one column changed, so each case below shows just the
  // field that decides it.
  auto with = [&base](int column, const char* value) {
    Row row = base;
    row[column] = value;
    return row;
  };
  ComparisonOptions defaults;
  ComparisonOptions all_with_date{false, DigestMode::kAll};
  ComparisonOptions no_digest{true, DigestMode::kNoDigest};
  struct Case {
    const char* what;
    Row row1, row2;
    ComparisonOptions options;
    bool pairs;
  } cases[] = {
      {"same rows", base, base, defaults, true},
      {"path cut at the marker", base, with(5, "D:\\Apps\\Zelvant\\VELMAR-3D\\Bin\\"), defaults,
       true},
      {"doubled backslashes", base, with(5, "D:\\\\Apps\\\\Zelvant\\\\VELMAR-3D\\\\Bin\\\\"),
       defaults, true},
      {"other folder", base, with(5, "D:\\Apps\\Zelvant\\VELMAR-3D\\Lib\\"), defaults, false},
      {"name contained", base, with(0, "aa.dll"), defaults, true},
      {"name not contained", with(0, "aa.dll"), base, defaults, false},
      {"name case ignored", with(0, "ФАЙЛ.DLL"), with(0, "файл.dll"), defaults, true},
      {"digest only: size and date differ", base, with(1, "7"), defaults, true},
      {"digest differs", base, with(4, "ABCDEE"), defaults, false},
      {"digest case ignored", base, with(4, "abcdef"), defaults, true},
      {"no digests collected", with(4, "00"), with(4, "00"), defaults, true},
      {"all: date differs", base, with(2, "02.02.2020"), all_with_date, false},
      {"all: date contained", with(2, "01.02.2020"), base, all_with_date, true},
      {"all: version blank vs 00", with(3, " "), with(3, "00"), all_with_date, true},
      {"all: version 00 vs blank", with(3, "00"), with(3, " "), all_with_date, true},
      {"all: version contained", base, with(3, "1.0.0.5"), all_with_date, true},
      {"all: version not contained", with(3, "1.0.0.5"), base, all_with_date, false},
      {"no digest: digest differs", base, with(4, "000000"), no_digest, true},
      {"no digest: size differs", base, with(1, "7"), no_digest, false},
      // An empty field loads as one blank, found only in names with a blank.
      {"blank name", with(0, ""), base, defaults, false},
      {"blank name in a name with a blank", with(0, ""), with(0, "a b.dll"), defaults, true},
      // An empty last field is dropped: the cell stays empty, never contained.
      {"empty path never pairs", with(5, ""), with(5, ""), defaults, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pairs(c.row1, c.row2, c.options), c.pairs) << c.what;
  }
}

TEST_F(CompareTablesTest, ScanResumesAtThePartnerAndCurrentCellsFollow) {
  // The rows differ only in the name, so the name alone decides which of them pair.
  auto row = [](const char* name) { return Row{name, "1", "d", " ", "00", "C:\\Zelvant\\"}; };
  ComparisonOptions options;
  TableModel fast1 = InventoryOf({row("x"), row("y"), row("z")});
  TableModel fast2 = InventoryOf({row("y"), row("x"), row("q")});
  TableModel scan1 = fast1, scan2 = fast2;
  CompareTables(fast1, fast2, text_, options);
  CompareTablesByScan(scan1, scan2, text_, options);
  // x pairs with row 2; y looks only below it and stays.
  EXPECT_EQ(DataRows(fast1), (std::vector<Row>{row("y"), row("z")}));
  EXPECT_EQ(DataRows(fast2), (std::vector<Row>{row("y"), row("q")}));
  EXPECT_EQ(DataRows(scan1), DataRows(fast1));
  EXPECT_EQ(DataRows(scan2), DataRows(fast2));
  EXPECT_EQ(fast1.current_row(), scan1.current_row());
  EXPECT_EQ(fast2.current_row(), scan2.current_row());
  EXPECT_EQ(fast2.current_row(), 2);  // where x's partner was deleted
  // After the deletion table 1 holds the header, y and z, so row 2 is z, its last row.
  EXPECT_EQ(fast1.current_row(), 2);
}

TEST(ComparisonOptionsTest, FromSettings) {
  Settings settings;
  ComparisonOptions defaults = ComparisonOptions::FromSettings(settings);
  EXPECT_TRUE(defaults.ignore_date);
  EXPECT_EQ(defaults.mode, DigestMode::kDigestOnly);
  settings.Set(Option::kMd5_3, true);
  settings.Set(Option::kDate, false);
  ComparisonOptions no_digest = ComparisonOptions::FromSettings(settings);
  EXPECT_FALSE(no_digest.ignore_date);
  EXPECT_EQ(no_digest.mode, DigestMode::kNoDigest);
  // Switching kMd5_1 on must also release kMd5_3. Otherwise clearing kMd5_1 below would bring back
  // the earlier state, and with it kNoDigest.
  settings.Set(Option::kMd5_1, true);
  EXPECT_EQ(ComparisonOptions::FromSettings(settings).mode, DigestMode::kAll);
  // A settings file that selects no radio button: digest only.
  settings.Set(Option::kMd5_1, false);
  EXPECT_EQ(ComparisonOptions::FromSettings(settings).mode, DigestMode::kDigestOnly);
}

// What gets compared depends on what both slots show at that moment. The three steps share the
// same slots, so each relies on the contents and the visibility the previous one left.
TEST(CompareSlotsTest, ComparesWhatBothSlotsShow) {
  kvtest::MachineBuilder builder;
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  Platform& platform = machine->platform();
  SlotPane slot1(platform, kSlot1Folder), slot2(platform, kSlot2Folder);
  const std::string rows = std::string(kHeader) + "\r\na\t1\td\t \t00\tC:\\\r\n";

  // Text panes on both sides: the texts compare.
  slot1.text_pane().SetPlainText("same\nonly 1");
  slot2.text_pane().SetPlainText("same");
  // The same row is loaded on both sides while the tables are hidden. It would pair at once if the
  // tables were compared, so a count of 2, header and row, proves they were not.
  slot1.table().LoadText(rows);
  slot2.table().LoadText(rows);
  CompareSlots(slot1, slot2, platform.text, ComparisonOptions{});
  EXPECT_EQ(slot1.text_pane().Lines(), Lines{"only 1"});
  EXPECT_EQ(slot1.table().RowCount(), 2);  // hidden tables stay

  // One side shows its table: nothing happens.
  slot2.text_pane().SetPlainText("only 1");
  slot2.SetTextVisible(false);
  slot2.SetTableVisible(true);
  CompareSlots(slot1, slot2, platform.text, ComparisonOptions{});
  // Both text panes now hold "only 1", so the line would be gone if the texts had been compared.
  EXPECT_EQ(slot1.text_pane().LineCount(), 1u);
  EXPECT_EQ(slot2.table().RowCount(), 2);

  // Both tables shown: the tables compare.
  slot1.SetTextVisible(false);
  slot1.SetTableVisible(true);
  CompareSlots(slot1, slot2, platform.text, ComparisonOptions{});
  // The equal rows have paired and only the header remains.
  EXPECT_EQ(slot1.table().RowCount(), 1);
  EXPECT_EQ(slot2.table().RowCount(), 1);
  // The texts are still equal but hidden now, so they must stay as they are.
  EXPECT_EQ(slot1.text_pane().LineCount(), 1u);
}

}  // namespace
}  // namespace kv
