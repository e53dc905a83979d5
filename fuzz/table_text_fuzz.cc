// Fuzzes the table loader, which reads the inventories and lists of a
// received result: any bytes give a table of at least the header row whose
// cells read the same one by one and row by row, and the table's own
// operations stay within it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "viewer/table_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::TableModel table;
  table.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
  const int rows = table.RowCount();
  if (rows < 1) __builtin_trap();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kv::kTableColumns; ++column) {
      if (table.Cell(row, column) != table.RowCells(row)[static_cast<size_t>(column)]) {
        __builtin_trap();
      }
    }
  }
  table.SelectRows(1, rows - 1);
  table.CopySelectedRows();
  table.DeleteRow(rows - 1);
  table.MoveRow(0, rows);
  table.MoveColumn(0, kv::kTableColumns);
  return 0;
}
