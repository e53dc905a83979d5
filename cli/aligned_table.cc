/*
 * Makes two passes over the table, the first to find the widest cell of each column and the second
 * to pad cells to it, so nothing is printed until every row has been measured.
 */
#include "cli/aligned_table.h"

#include <algorithm>

namespace kv::cli {
namespace {

// Skips UTF-8 continuation bytes (10xxxxxx): "№" takes three bytes and counts as one.
size_t Characters(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

void PrintAligned(std::ostream& out, const std::vector<std::string>& header,
                  const TableRows& rows) {
  std::vector<size_t> widths(header.size(), 0);
  const auto measure = [&widths](const std::vector<std::string>& row) {
    for (size_t c = 0; c < row.size() && c < widths.size(); ++c)
      widths[c] = std::max(widths[c], Characters(row[c]));
  };
  measure(header);
  for (const auto& row : rows) measure(row);
  const auto print = [&out, &widths](const std::vector<std::string>& row) {
    for (size_t c = 0; c < row.size(); ++c) {
      out << row[c];
      // In a column 9 wide, a cell of 4 characters gets 9 - 4 + 2 = 7 blanks.
      if (c + 1 < row.size()) out << std::string(widths[c] - Characters(row[c]) + 2, ' ');
    }
    out << '\n';
  };
  print(header);
  for (const auto& row : rows) print(row);
}

}  // namespace kv::cli
