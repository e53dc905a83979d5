// The table view of a result slot: a grid of six text columns whose row 0 is
// the header, filled from a tab-separated result file (file inventories,
// program lists, log lists). The window renders it and forwards clicks and
// context commands; loading, fitting, sorting, copying, searching, deleting
// rows and the cell colours are done here.
//
// Rows are kept compactly (in one buffer, each row its cells joined by a
// tab; a cell never holds a tab, a CR or an LF since loading splits at
// them), so a 100 000-row inventory costs little more than its file.

#ifndef KVINTA_VIEWER_TABLE_MODEL_H_
#define KVINTA_VIEWER_TABLE_MODEL_H_

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/text.h"
#include "viewer/row_store.h"
#include "viewer/text_pane.h"

namespace kv {

class Settings;

inline constexpr int kTableColumns = 6;
inline constexpr int kDefaultColumnWidth = 115;
inline constexpr int kDefaultRowHeight = 15;
// Widths of the slot-1 table set when the main window is activated.
inline constexpr std::array<int, kTableColumns> kSlot1ColumnWidths = {150, 65, 110, 65, 65, 220};

// Texts of the table's search and context menu.
inline constexpr const char* kTableSearchTitle1 = "Поиск в таблице";
inline constexpr const char* kTableSearchTitle2 = "Поиск в таблице #2";
inline constexpr const char* kTableSearchLabel = "Задайте строку поиска";
// The message after a search without a match: the search text in double
// quotes followed by this.
inline constexpr const char* kTableNotFoundSuffix = " не найдено";
std::string TableNotFoundMessage(std::string_view search_text);

// The table's context menu, top to bottom; an empty caption is a separator.
enum class TableCommand {
  kNone,
  kCopyRow,
  kSortFirstColumn,
  kFitFirstColumn,
  kFitTable,
  kFind,
  kFindNext
};
struct TableMenuItem {
  const char* caption;
  const char* shortcut;  // "" when none
  TableCommand command;
};
extern const std::array<TableMenuItem, 9> kTableMenu;

// The table settings ("Таблица" group, section Table), read when they act.
struct TableOptions {
  bool auto_fit = true;
  bool auto_sort = true;
  bool highlight = true;  // colour file names by extension
  bool not_sort = true;   // header clicks do not sort
  bool zebra = true;
  int zebra_bright = 75;  // 25..95
  static TableOptions FromSettings(const Settings& settings);
};

// Measures text in the grid's font, in pixels. Implemented by the window.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Width of text drawn in one line; 0 for the empty text.
  virtual int TextWidth(std::string_view text) = 0;
};

// How one cell is drawn over the grid's standard look. Empty members keep
// the standard colour.
struct CellLook {
  std::optional<Rgb> background;
  std::optional<Rgb> text_color;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// Silver lightened towards white by brightness percent (clamped to 25..95):
// each channel 192 + 63 * p / 100, halves rounded up.
Rgb ZebraTint(int brightness);
// The colour of a cell text by its extension (from the last "." on, case
// ignored): .dll green, .exe red, .ocx maroon, .ini blue; none otherwise.
std::optional<Rgb> ExtensionColor(std::string_view cell);

class TableModel {
 public:
  // The empty table: the header row and one empty data row.
  TableModel();

  // Number of rows, the header included (at least 1).
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The cell text; the empty text outside the table.
  std::string_view Cell(int row, int column) const;
  // The six cells of a row (empty texts outside the table).
  std::array<std::string, kTableColumns> RowCells(int row) const;
  // Whether row 0 is the fixed header. False once the last data row has
  // been deleted, until the next load.
  bool header_fixed() const { return header_fixed_; }

  // Empties every row below the header and leaves the header plus one empty
  // row; the header keeps its cells.
  void Clear();
  // Clear, then fill from text (UTF-8): line 1 is the header, line k row
  // k - 1. Lines end at CR LF, LF or CR. Fields are split at tabs; an empty
  // field is a cell of one blank, except an empty last field, which is
  // dropped; fields beyond the sixth are dropped.
  void LoadText(std::string_view text);
  // LoadText of bytes in the machine's ANSI code page, converted piece by
  // piece so that a big file never exists twice in UTF-8.
  void LoadAnsiText(std::string_view bytes, CodePages& codepages);
  // LoadTable: the file at path (a Windows path), read in the machine's
  // ANSI code page piece by piece, through LoadText. With a limit (bytes,
  // 0 for none) the rows stop once they hold that much (their text and the
  // cost of each row) and *left_out, when given, is set to the bytes of the
  // file not loaded (0 when it loaded whole). A file that cannot be read
  // leaves the table cleared and returns the port's status.
  Status LoadTable(Files& files, CodePages& codepages, const std::string& path, uint64_t limit = 0,
                   uint64_t* left_out = nullptr);

  int ColumnWidth(int column) const { return widths_.at(static_cast<size_t>(column)); }
  void SetColumnWidth(int column, int width);
  int row_height() const { return kDefaultRowHeight; }
  // The column's widest text over all rows (header included) + 1 pixel of
  // grid line + 3 pixels; an empty column becomes 4 pixels wide.
  void FitColumn(int column, TextMeasure& measure);
  void FitAllColumns(TextMeasure& measure);

  // Sorts the data rows by first cell + "@" + the row's six cells each
  // followed by CR LF, in the locale's collation without regard to case
  // (stable). Empty cells of the data rows become one blank.
  void SortByFirstColumn(Text& text);
  // The header click on column: unless options.not_sort is set or the table
  // has fewer than two data rows, orders the data rows ascending by that
  // column: integers as numbers when both cells are integers, else the
  // locale-lower-cased texts by their ANSI codes. The result is that of
  // repeated passes swapping adjacent out-of-order rows. Returns whether
  // the rows were sorted.
  bool SortByColumn(int column, const TableOptions& options, Text& text, CodePages& codepages);

  // The current cell; setting it selects its row (and only that row).
  int current_row() const { return current_row_; }
  int current_column() const { return current_column_; }
  void SetCurrentCell(int column, int row);
  // The selected range of whole rows (top <= bottom).
  int selection_top() const { return selection_top_; }
  int selection_bottom() const { return selection_bottom_; }
  void SelectRows(int top, int bottom);

  // "Копировать строку": each selected row, top to bottom, its six cells
  // joined by tabs and ended by CR LF. The caller puts it on the clipboard.
  std::string CopySelectedRows() const;

  // Searches cells containing search (case ignored through text) from the
  // current cell downwards, never wrapping. continue_search first looks in
  // the current row rightwards from the current column and resumes in the
  // next row (at the column of a match there, else at column 0). A match
  // becomes the current cell. An empty search matches nothing.
  bool FindInTable(std::string_view search, bool continue_search, Text& text);

  // Makes row current, removes it (later rows move up). Removing the last
  // data row leaves the header unfixed. Row 0 or out of range: nothing.
  void DeleteRow(int row);

  // User drags in the grid: a column or a row moved to another position.
  void MoveColumn(int from, int to);
  void MoveRow(int from, int to);

  // The look of a cell after the grid's standard drawing. focused_cell is
  // true for the current cell of a table that has the focus.
  CellLook CellColors(int row, int column, bool focused_cell, const TableOptions& options) const;

  // Called after every change of content, sizes, selection or current cell.
  void SetChangeObserver(std::function<void()> observer) { observer_ = std::move(observer); }

  // Direct access for the comparison and the sorts: a row is its cells
  // joined by tabs.
  const RowStore& raw_rows() const { return rows_; }
  // Replaces the data rows (below the header) and leaves the current cell
  // and selection to the caller (clamped). An empty list leaves the header
  // unfixed, as deleting the last data row does.
  void ReplaceDataRows(const std::vector<std::string>& data_rows);
  // Keeps the data rows (below the header) whose removed flag is false;
  // removed[i] is data row i + 1's. As ReplaceDataRows otherwise.
  void KeepDataRows(const std::vector<bool>& removed);

 private:
  void Changed();
  void ClampCurrent();
  // Lines of text into rows *row, *row + 1, ... (grown as needed).
  void AppendLines(std::string_view text, size_t* row);
  // The data rows in the order given (data row order[k] + 1 becomes row
  // k + 1; rows left out are dropped), then as ReplaceDataRows.
  void ReorderDataRows(const std::vector<uint32_t>& order);

  RowStore rows_;
  std::array<int, kTableColumns> widths_;
  bool header_fixed_ = true;
  int current_row_ = 1;
  int current_column_ = 0;
  int selection_top_ = 1;
  int selection_bottom_ = 1;
  std::function<void()> observer_;
};

// The double click on the slot-1 table: the file of slot_folder (a Windows
// path without trailing backslash) named by the cell's text, when the text
// is a plain file name and that file exists. Texts with a folder part
// (backslash, slash, drive colon) or naming "." or ".." are refused, so a
// cell of a received result cannot open a file outside the slot.
std::optional<std::string> CellFileToOpen(Files& files, const std::string& slot_folder,
                                          std::string_view cell);

// The cells of a compact row.
std::array<std::string_view, kTableColumns> SplitRow(std::string_view row);
// A compact row from cells (at most six are used).
std::string JoinRow(const std::vector<std::string_view>& cells);

}  // namespace kv

#endif  // KVINTA_VIEWER_TABLE_MODEL_H_
