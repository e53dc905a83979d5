/*
 * Deletes matching entries from two lists or two tables in place, by nested scans. After a pair is
 * deleted the next entries slide into the same indices, so neither index moves on. Row 0 of a
 * table is never compared or deleted.
 */
#include "tests/viewer/comparison_oracle.h"

#include <string_view>

namespace kv {

namespace {

// The first text, lower-cased, occurs within the second, lower-cased; an
// empty first text never does.
bool Contains(Text& text, std::string_view first, std::string_view second) {
  // Needed because find() reports an empty string at position 0 of any text.
  if (first.empty()) return false;
  return text.ToLower(second).find(text.ToLower(first)) != std::string::npos;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  // Replaced text is not scanned again: four backslashes become two, not one.
  for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out.append(to);
  }
  out.append(s, pos, std::string::npos);
  return out;
}

std::string PathForTest(Text& text, std::string_view cell) {
  std::string path = ReplaceAll(text.ToLower(cell), "\\\\", "\\");
  // Drops what precedes the marker, so c:\apps\zelvant\bin and d:\zelvant\bin both give
  // \zelvant\bin.
  size_t marker = path.find("\\zelvant");
  return marker == std::string::npos ? path : path.substr(marker);
}

}  // namespace

void CompareLinesByScan(std::vector<std::string>& lines1, std::vector<std::string>& lines2) {
  size_t p = 0;
  while (p < lines1.size()) {
    size_t q = 0;
    while (q < lines2.size() && p < lines1.size()) {
      if (lines1[p] == lines2[q]) {
        // The scan goes on from q, not from the top, and this shapes the result: {a, b} against
        // {b, a} removes a but leaves b on both sides.
        lines1.erase(lines1.begin() + static_cast<std::ptrdiff_t>(p));
        lines2.erase(lines2.begin() + static_cast<std::ptrdiff_t>(q));
      } else {
        ++q;
      }
    }
    ++p;
  }
}

void CompareTablesByScan(TableModel& table1, TableModel& table2, Text& text,
                         const ComparisonOptions& options) {
  for (int r1 = 1; r1 < table1.RowCount(); ++r1) {
    // SetCurrentCell takes the column first, Cell the row first.
    table1.SetCurrentCell(0, r1);
    int r2 = 1;
    while (r2 < table2.RowCount() && r1 < table1.RowCount()) {
      if (!Contains(text, table1.Cell(r1, 0), table2.Cell(r2, 0))) {
        ++r2;
        continue;
      }
      table2.SetCurrentCell(0, r2);
      table1.SetCurrentCell(table1.current_column(), r1);
      std::string path1 = PathForTest(text, table1.Cell(r1, 5));
      std::string path2 = PathForTest(text, table2.Cell(r2, 5));
      if (!Contains(text, path1, path2)) {
        ++r2;
        continue;
      }
      bool size = Contains(text, table1.Cell(r1, 1), table2.Cell(r2, 1));
      bool date = options.ignore_date || Contains(text, table1.Cell(r1, 2), table2.Cell(r2, 2));
      std::string_view v1 = table1.Cell(r1, 3), v2 = table2.Cell(r2, 3);
      // The test runs one way: "1.2" is found in "11.20", but not the reverse. A blank and "00"
      // match either way round.
      bool version =
          Contains(text, v1, v2) || (v1 == " " && v2 == "00") || (v1 == "00" && v2 == " ");
      bool digest = Contains(text, table1.Cell(r1, 4), table2.Cell(r2, 4));
      bool pair = false;
      switch (options.mode) {
        case DigestMode::kAll:
          pair = size && date && version && digest;
          break;
        case DigestMode::kDigestOnly:
          // Name and path have already matched by this point, so the digest does not decide alone.
          pair = digest;
          break;
        case DigestMode::kNoDigest:
          pair = size && date && version;
          break;
      }
      if (pair) {
        table1.DeleteRow(r1);
        table2.DeleteRow(r2);
      } else {
        ++r2;
      }
    }
  }
}

}  // namespace kv
