// The tests that decide whether a row of inventory table 1 pairs with a
// row of table 2, over rows prepared once (cells lower-cased, the path cut
// to the vendor's part), so that each test is a plain substring search.

#ifndef KVINTA_VIEWER_COMPARISON_RULES_H_
#define KVINTA_VIEWER_COMPARISON_RULES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "viewer/comparison.h"

namespace kv {

// Marks the start of the vendor's part of an installation path.
inline constexpr std::string_view kPathMarker = "\\zelvant";

// True when needle occurs in haystack; an empty needle never does.
inline bool Contained(std::string_view needle, std::string_view haystack) {
  return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

// A lower-cased path cell made comparable: doubled backslashes become one,
// and from the first "\zelvant" on only that part is kept.
std::string PathPart(std::string_view lowered_path);

// True when the two version cells are " " and "00" in either order.
bool BlankAndZeroVersions(std::string_view version1, std::string_view version2);

// One data row of an inventory, ready for the tests.
struct PreparedRow {
  std::string_view name, size, date, version, digest;  // lower-cased
  std::string_view path;                               // PathPart of the path cell
};

// The data rows (1..) of a table lower-cased with one case mapping, kept
// as one text with the cells' places noted once. Only paths with doubled
// backslashes need text of their own.
class PreparedTable {
 public:
  PreparedTable(const TableModel& table, Text& text);
  PreparedTable(const PreparedTable&) = delete;
  PreparedTable& operator=(const PreparedTable&) = delete;

  size_t size() const { return rows_.size(); }
  // The views point into this object.
  PreparedRow operator[](size_t i) const;
  std::string_view Name(size_t i) const;

 private:
  struct Span {
    size_t begin = 0, end = 0;
  };
  // A row's cells are found once: offsets within the row's text.
  struct Row {
    Span text;                                       // in lowered_
    std::array<uint32_t, kTableColumns> cell_begin;  // relative to text.begin
    std::array<uint32_t, kTableColumns> cell_end;
    Span path;               // the path part, in lowered_ or collapsed_
    bool collapsed = false;  // path lies in collapsed_
  };
  std::string lowered_;
  std::string collapsed_;
  std::vector<Row> rows_;
};

// Every test after the key (name) test: path, then size, date, version and
// digest as the digest mode combines them.
bool RowsPairAfterKey(const PreparedRow& row1, const PreparedRow& row2,
                      const ComparisonOptions& options);

}  // namespace kv

#endif  // KVINTA_VIEWER_COMPARISON_RULES_H_
