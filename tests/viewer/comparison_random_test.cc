// The indexed comparison against the plain scan on many random inputs:
// small alphabets so that duplicates, containment, the path marker and the
// " "/"00" versions come up often.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/viewer/comparison_oracle.h"
#include "viewer/comparison.h"

namespace kv {
namespace {

// Lower-cases ASCII only: enough for these inputs and fast enough for
// thousands of plain scans.
class AsciiText : public Text {
 public:
  std::string ToLower(std::string_view text) override {
    std::string out(text);
    for (char& c : out) {
      // Bytes outside A to Z pass through unchanged, so the UTF-8 bytes of a Cyrillic letter stay
      // whole and its case still counts.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  std::string ToUpper(std::string_view text) override { return std::string(text); }
  bool EqualNoCase(std::string_view a, std::string_view b) override {
    return ToLower(a) == ToLower(b);
  }
  // Plain byte order; the last argument is ignored, so both of its values give the same result.
  int Collate(std::string_view a, std::string_view b, bool) override { return a.compare(b); }
};

// The pool must not be empty, since its size is the divisor. The result refers into the pool, so
// the pool has to outlive it.
template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& pool) {
  return pool[random() % pool.size()];
}

// PairLines only marks the paired lines, while the scan removes them from its arguments. The test
// therefore collects the unmarked lines in their order and expects exactly what the scan left
// behind.
TEST(ComparisonRandomTest, LinesMatchThePlainScan) {
  const std::vector<std::string> pool = {"a", "b", "c", "A", "", " ", "a ", "d", "e"};
  // The fixed seed gives the same inputs on each run, so the round number in a failure message is
  // enough to find the failing case again.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> one(random() % 25), two(random() % 25);
    for (auto& line : one) line = Pick(random, pool);
    for (auto& line : two) line = Pick(random, pool);
    // Often side 2 is side 1 with a few changes, as real results are.
    if (round % 3 == 0) {
      two = one;
      // The picks may hit one index twice or write the value already there, so anything from zero
      // to three lines really changes.
      for (int k = 0; k < 3 && !two.empty(); ++k) two[random() % two.size()] = Pick(random, pool);
      // Rotation keeps the lines but moves them: {a, b, c} turned by one is {b, c, a}. There a
      // pairs at the last line, and b and c, which look only past it, stay unpaired. An empty side
      // is skipped because its size is the divisor.
      if (!two.empty()) std::rotate(two.begin(), two.begin() + random() % two.size(), two.end());
    }
    // The scan works on copies because one and two must keep their lines for the index lookups
    // below.
    std::vector<std::string> scan1 = one, scan2 = two;
    CompareLinesByScan(scan1, scan2);
    LinePairing pairing = PairLines(one, two);
    std::vector<std::string> left1, left2;
    for (size_t i = 0; i < one.size(); ++i) {
      if (!pairing.paired1[i]) left1.push_back(one[i]);
    }
    for (size_t j = 0; j < two.size(); ++j) {
      if (!pairing.paired2[j]) left2.push_back(two[j]);
    }
    ASSERT_EQ(left1, scan1) << "round " << round;
    ASSERT_EQ(left2, scan2) << "round " << round;
  }
}

// One pool per column. The values are chosen to relate to each other: "a.dll" is contained in
// "aa.dll", "AB" and "ab" differ only in case, and the paths hold the marker once, twice, with
// doubled backslashes or not at all.
struct Pools {
  std::vector<std::string> names = {"a.dll", "aa.dll", "A.DLL", "b", "ab", "ba", "", "x.exe", "a"};
  std::vector<std::string> sizes = {"1", "10", "-1", "", "100"};
  std::vector<std::string> dates = {"01.01.2020", "01.01.2020 10:00:00", "02.01.2020", ""};
  std::vector<std::string> versions = {" ", "00", "1.0", "1.0.0.5", "", "2"};
  std::vector<std::string> digests = {"00", "AB", "ab", "ABC", "-1", ""};
  std::vector<std::string> paths = {"C:\\Program Files\\Zelvant\\P\\",
                                    "D:\\Apps\\zelvant\\P\\",
                                    "C:\\\\Zelvant\\\\P\\\\",
                                    "C:\\Zelvant\\P\\Bin\\",
                                    "C:\\Other\\P\\",
                                    "C:\\",
                                    "",
                                    "\\zelvant",
                                    "C:\\zelvant\\x\\zelvant\\p\\"};
};

std::string RandomRow(std::mt19937& random, const Pools& pools) {
  // A braced list is evaluated from left to right, so the six draws happen in column order and the
  // seed yields the same row with any compiler.
  std::vector<std::string> cells = {Pick(random, pools.names),   Pick(random, pools.sizes),
                                    Pick(random, pools.dates),   Pick(random, pools.versions),
                                    Pick(random, pools.digests), Pick(random, pools.paths)};
  // Now and then a short row (cells no field reached stay empty).
  size_t count = random() % 8 == 0 ? 1 + random() % 6 : 6;
  std::string line;
  for (size_t i = 0; i < count; ++i) line += (i ? "\t" : "") + cells[i];
  return line;
}

std::string RandomInventory(std::mt19937& random, const Pools& pools, size_t rows) {
  std::string text = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n";
  for (size_t i = 0; i < rows; ++i) text += RandomRow(random, pools) + "\r\n";
  return text;
}

// ASSERT_EQ leaves only this function, not the test that calls it, so the caller has to look for a
// recorded failure itself.
void ExpectSameTable(const TableModel& fast, const TableModel& scan, int round) {
  ASSERT_EQ(fast.raw_rows(), scan.raw_rows()) << "round " << round;
  EXPECT_EQ(fast.current_row(), scan.current_row()) << "round " << round;
  EXPECT_EQ(fast.current_column(), scan.current_column()) << "round " << round;
  EXPECT_EQ(fast.selection_top(), scan.selection_top()) << "round " << round;
  EXPECT_EQ(fast.selection_bottom(), scan.selection_bottom()) << "round " << round;
  EXPECT_EQ(fast.header_fixed(), scan.header_fixed()) << "round " << round;
}

TEST(ComparisonRandomTest, TablesMatchThePlainScan) {
  Pools pools;
  AsciiText text;
  const ComparisonOptions modes[] = {{true, DigestMode::kDigestOnly},
                                     {false, DigestMode::kAll},
                                     {true, DigestMode::kAll},
                                     {true, DigestMode::kNoDigest},
                                     {false, DigestMode::kNoDigest}};
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    TableModel fast1, fast2;
    fast1.LoadText(RandomInventory(random, pools, random() % 20));
    if (round % 2 == 0) {
      // Side 2 from side 1 with some rows deleted and some added.
      fast2 = fast1;
      for (int k = random() % 4; k > 0 && fast2.RowCount() > 1; --k) {
        // Row 0 is the header, so the index is drawn from 1 up: with four rows the result is 1, 2
        // or 3.
        fast2.DeleteRow(1 + static_cast<int>(random() % (fast2.RowCount() - 1)));
      }
      std::vector<std::string> rows(fast2.raw_rows().begin() + 1, fast2.raw_rows().end());
      for (int k = random() % 4; k > 0; --k) {
        TableModel extra;
        // Going through LoadText gives the added row the form a loaded row has. The one-cell
        // header line is there so that the row lands at index 1.
        extra.LoadText("h\r\n" + RandomRow(random, pools) + "\r\n");
        // The added one allows the place after the last row and keeps the divisor above zero when
        // no rows are left.
        rows.insert(rows.begin() + static_cast<long>(random() % (rows.size() + 1)),
                    std::string(extra.raw_rows()[1]));
      }
      fast2.ReplaceDataRows(rows);
    } else {
      fast2.LoadText(RandomInventory(random, pools, random() % 20));
    }
    // Some tables start with a current cell elsewhere or with rows already
    // deleted by an earlier comparison.
    if (round % 5 == 0 && fast2.RowCount() > 1) fast2.SetCurrentCell(3, fast2.RowCount() - 1);
    if (round % 7 == 0 && fast1.RowCount() > 1) fast1.DeleteRow(1);
    const ComparisonOptions& options = modes[round % 5];
    // Copied only after the whole set-up, so that both algorithms start from the same rows and the
    // same current cell.
    TableModel scan1 = fast1, scan2 = fast2;
    // Twice: the second press compares what the first one left.
    for (int press = 0; press < 2; ++press) {
      CompareTables(fast1, fast2, text, options);
      CompareTablesByScan(scan1, scan2, text, options);
      ExpectSameTable(fast1, scan1, round);
      ExpectSameTable(fast2, scan2, round);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace kv
