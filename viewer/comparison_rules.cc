/*
 * Prepares inventory rows for comparison and decides whether two of them pair. The PreparedTable
 * constructor lower-cases the data rows into one string and records offsets into it; Name and
 * operator[] turn these into views without copying, and RowsPairAfterKey tests such views. The
 * name test is left to the caller, and the views last only as long as their table.
 */
#include "viewer/comparison_rules.h"

#include <algorithm>

namespace kv {

std::string PathPart(std::string_view lowered_path) {
  std::string collapsed;
  collapsed.reserve(lowered_path.size());
  // Left to right, without looking again at what was just written: four
  // backslashes become two.
  for (size_t i = 0; i < lowered_path.size(); ++i) {
    collapsed.push_back(lowered_path[i]);
    if (lowered_path[i] == '\\' && i + 1 < lowered_path.size() && lowered_path[i + 1] == '\\') {
      ++i;
    }
  }
  // The marker itself stays: "d:\apps\zelvant\x" becomes "\zelvant\x". A path without it, or
  // starting with it, is kept whole.
  size_t marker = collapsed.find(kPathMarker);
  if (marker != std::string::npos && marker > 0) collapsed.erase(0, marker);
  return collapsed;
}

// Neither text contains the other, so the containment test alone would reject this pair.
bool BlankAndZeroVersions(std::string_view version1, std::string_view version2) {
  return (version1 == " " && version2 == "00") || (version1 == "00" && version2 == " ");
}

namespace {

// The vendor's part of an already collapsed path.
std::string_view CutAtMarker(std::string_view path) {
  size_t marker = path.find(kPathMarker);
  return marker == std::string_view::npos ? path : path.substr(marker);
}

}  // namespace

PreparedTable::PreparedTable(const TableModel& table, Text& text) {
  const RowStore& rows = table.raw_rows();
  size_t n = rows.size() > 1 ? rows.size() - 1 : 0;
  // Every data row joined by "\n" (cells hold no line breaks) and
  // lower-cased a piece of rows at a time, so that the rows are never held
  // twice more; tabs still separate the cells.
  size_t total = 0;
  for (size_t i = 1; i < rows.size(); ++i) total += rows[i].size() + 1;
  lowered_.reserve(total);
  std::string piece;
  for (size_t i = 1; i < rows.size(); ++i) {
    piece += rows[i];
    piece += '\n';
    // Pieces end at row ends, so no multi-byte character is split between two ToLower calls.
    if (piece.size() >= (size_t{1} << 20) || i + 1 == rows.size()) {
      lowered_ += text.ToLower(piece);
      piece.clear();
    }
  }
  rows_.resize(n);
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    // Row ends are searched in the lowered text because case mapping can change the byte length.
    size_t end = lowered_.find('\n', start);
    if (end == std::string::npos) end = lowered_.size();
    Row& row = rows_[i];
    row.text = {std::min(start, lowered_.size()), end};
    start = end + 1;
    const std::string_view text =
        std::string_view(lowered_).substr(row.text.begin, row.text.end - row.text.begin);
    const auto cells = SplitRow(text);
    for (int c = 0; c < kTableColumns; ++c) {
      // Cells a short row lacks are empty views at its end.
      const size_t at = cells[c].data() == nullptr
                            ? text.size()
                            : static_cast<size_t>(cells[c].data() - text.data());
      row.cell_begin[c] = static_cast<uint32_t>(at);
      row.cell_end[c] = static_cast<uint32_t>(at + cells[c].size());
    }
    const std::string_view path = cells[5];
    if (path.find("\\\\") != std::string_view::npos) {
      std::string part = PathPart(path);
      // Offsets, not views, since collapsed_ may reallocate as later rows append to it.
      row.path = {collapsed_.size(), collapsed_.size() + part.size()};
      row.collapsed = true;
      collapsed_ += part;
    } else {
      const std::string_view cut = CutAtMarker(path);
      // path.size() - cut.size() is the length before the marker: 12 - 10 = 2 for "c:\zelvant\x",
      // so the path needs no copy.
      const size_t at = row.text.begin + row.cell_begin[5] + (path.size() - cut.size());
      row.path = {at, at + cut.size()};
    }
  }
}

std::string_view PreparedTable::Name(size_t i) const {
  const Row& row = rows_[i];
  return std::string_view(lowered_).substr(row.text.begin + row.cell_begin[0],
                                           row.cell_end[0] - row.cell_begin[0]);
}

PreparedRow PreparedTable::operator[](size_t i) const {
  const Row& row = rows_[i];
  const std::string_view text = lowered_;
  auto cell = [&](int c) {
    return text.substr(row.text.begin + row.cell_begin[c], row.cell_end[c] - row.cell_begin[c]);
  };
  // Path offsets count from the start of their string, cell offsets from the start of the row.
  const std::string_view paths = row.collapsed ? std::string_view(collapsed_) : text;
  return PreparedRow{cell(0), cell(1), cell(2),
                     cell(3), cell(4), paths.substr(row.path.begin, row.path.end - row.path.begin)};
}

// Containment runs one way, row1's cell inside row2's, so the arguments can't be swapped. An empty
// row1 cell fails its test: a row1 without a path never pairs, nor does one without a digest
// unless the mode is kNoDigest.
bool RowsPairAfterKey(const PreparedRow& row1, const PreparedRow& row2,
                      const ComparisonOptions& options) {
  if (!Contained(row1.path, row2.path)) return false;
  bool digest = Contained(row1.digest, row2.digest);
  if (options.mode == DigestMode::kDigestOnly) return digest;
  bool others =
      Contained(row1.size, row2.size) && (options.ignore_date || Contained(row1.date, row2.date)) &&
      (Contained(row1.version, row2.version) || BlankAndZeroVersions(row1.version, row2.version));
  if (options.mode == DigestMode::kNoDigest) return others;
  return others && digest;
}

}  // namespace kv
