// Plain output as aligned columns: each column as wide as its widest cell
// (counted in characters, not bytes), two blanks between columns.

#ifndef KVINTA_CLI_ALIGNED_TABLE_H_
#define KVINTA_CLI_ALIGNED_TABLE_H_

#include <ostream>
#include <string>
#include <vector>

namespace kv::cli {

using TableRows = std::vector<std::vector<std::string>>;

// Prints header then rows; the last column is not padded.
void PrintAligned(std::ostream& out, const std::vector<std::string>& header, const TableRows& rows);

}  // namespace kv::cli

#endif  // KVINTA_CLI_ALIGNED_TABLE_H_
