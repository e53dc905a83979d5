#include "viewer/comparison_rules.h"

#include <array>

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
  size_t marker = collapsed.find(kPathMarker);
  if (marker != std::string::npos && marker > 0) collapsed.erase(0, marker);
  return collapsed;
}

bool BlankAndZeroVersions(std::string_view version1, std::string_view version2) {
  return (version1 == " " && version2 == "00") || (version1 == "00" && version2 == " ");
}

PreparedTable::PreparedTable(const TableModel& table, Text& text) {
  const std::vector<std::string>& rows = table.raw_rows();
  size_t n = rows.size() > 1 ? rows.size() - 1 : 0;
  rows_.resize(n);
  // Column c of every data row, joined by "\n" (cells hold no line breaks),
  // so each column takes one case mapping.
  std::array<std::vector<std::string_view>, kTableColumns> raw;
  for (auto& column : raw) column.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    auto cells = SplitRow(rows[i + 1]);
    for (int c = 0; c < kTableColumns; ++c) raw[c].push_back(cells[c]);
    rows_[i].raw_version = cells[3];
  }
  buffers_.reserve(kTableColumns + 1);
  std::array<std::vector<std::string_view>, kTableColumns> lowered;
  for (int c = 0; c < kTableColumns; ++c) {
    std::string joined;
    for (std::string_view cell : raw[c]) {
      joined.append(cell);
      joined.push_back('\n');
    }
    buffers_.push_back(text.ToLower(joined));
    std::string_view all = buffers_.back();
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
      size_t end = all.find('\n', start);
      if (end == std::string_view::npos) end = all.size();
      lowered[c].push_back(start <= all.size() ? all.substr(start, end - start) : std::string_view());
      start = end + 1;
    }
  }
  std::string paths;
  std::vector<size_t> ends;
  ends.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    paths += PathPart(lowered[5][i]);
    ends.push_back(paths.size());
  }
  buffers_.push_back(std::move(paths));
  std::string_view all_paths = buffers_.back();
  for (size_t i = 0; i < n; ++i) {
    PreparedRow& row = rows_[i];
    row.name = lowered[0][i];
    row.size = lowered[1][i];
    row.date = lowered[2][i];
    row.version = lowered[3][i];
    row.digest = lowered[4][i];
    size_t begin = i == 0 ? 0 : ends[i - 1];
    row.path = all_paths.substr(begin, ends[i] - begin);
  }
}

bool RowsPairAfterKey(const PreparedRow& row1, const PreparedRow& row2,
                      const ComparisonOptions& options) {
  if (!Contained(row1.path, row2.path)) return false;
  bool digest = Contained(row1.digest, row2.digest);
  if (options.mode == DigestMode::kDigestOnly) return digest;
  bool others = Contained(row1.size, row2.size) &&
                (options.ignore_date || Contained(row1.date, row2.date)) &&
                (Contained(row1.version, row2.version) ||
                 BlankAndZeroVersions(row1.raw_version, row2.raw_version));
  if (options.mode == DigestMode::kNoDigest) return others;
  return others && digest;
}

}  // namespace kv
