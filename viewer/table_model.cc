#include "viewer/table_model.h"

#include <algorithm>
#include <memory>

#include "settings/settings.h"
#include "viewer/table_sort.h"

namespace kv {

namespace {

// An empty row: six empty cells.
const std::string kEmptyRow(kTableColumns - 1, '\t');

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct ExtensionColorEntry {
  const char* extension;
  Rgb color;
};
constexpr ExtensionColorEntry kExtensionColors[] = {
    {".dll", {0, 128, 0}},
    {".exe", {255, 0, 0}},
    {".ocx", {128, 0, 0}},
    {".ini", {0, 0, 255}},
};

// The line of text starting at *pos, without its end (CR LF, LF or CR);
// advances *pos past the end. REQUIRES: *pos < text.size().
std::string_view NextLine(std::string_view text, size_t* pos) {
  size_t start = *pos;
  size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) {
    *pos = text.size();
    return text.substr(start);
  }
  *pos = end + 1;
  if (text[end] == '\r' && *pos < text.size() && text[*pos] == '\n') ++*pos;
  return text.substr(start, end - start);
}

// The compact row of one loaded line: fields at tabs, an empty field as one
// blank, an empty last field dropped, fields beyond the sixth dropped.
std::string RowOfLine(std::string_view line) {
  std::string row;
  row.reserve(line.size() + kTableColumns);
  int cells = 0;
  size_t start = 0;
  while (cells < kTableColumns) {
    size_t tab = line.find('\t', start);
    bool last = tab == std::string_view::npos;
    std::string_view field = line.substr(start, last ? std::string_view::npos : tab - start);
    if (last && field.empty()) break;  // a line ending in a tab, or an empty line
    if (cells > 0) row.push_back('\t');
    if (field.empty()) {
      row.push_back(' ');
    } else {
      row.append(field);
    }
    ++cells;
    if (last) break;
    start = tab + 1;
  }
  for (; cells < kTableColumns; ++cells) {
    if (cells > 0) row.push_back('\t');
  }
  return row;
}

// The UTF-8 bytes a file of file_size bytes is expected to take, from its
// first piece_size bytes, which took piece_text: a little more than that
// share, so that the text fits without the buffer growing again.
size_t ExpectedText(uint64_t file_size, size_t piece_size, size_t piece_text) {
  if (piece_size == 0) return 0;
  const double share = static_cast<double>(piece_text) / static_cast<double>(piece_size);
  return static_cast<size_t>(static_cast<double>(file_size) * share * 1.05) + 4096;
}

}  // namespace

const std::array<TableMenuItem, 9> kTableMenu = {{
    {"Копировать строку", "Ctrl+C", TableCommand::kCopyRow},
    {"", "", TableCommand::kNone},
    {"Сортировать первый столбец", "", TableCommand::kSortFirstColumn},
    {"", "", TableCommand::kNone},
    {"Автоподбор, первый столбец", "", TableCommand::kFitFirstColumn},
    {"Автоподбор, таблица", "", TableCommand::kFitTable},
    {"", "", TableCommand::kNone},
    {"Поиск", "Ctrl+F", TableCommand::kFind},
    {"Продолжить поиск", "F3", TableCommand::kFindNext},
}};

std::string TableNotFoundMessage(std::string_view search_text) {
  std::string message = "\"";
  message.append(search_text);
  message += "\"";
  message += kTableNotFoundSuffix;
  return message;
}

TableOptions TableOptions::FromSettings(const Settings& settings) {
  TableOptions options;
  options.auto_fit = settings.Get(Option::kAutoFit);
  options.auto_sort = settings.Get(Option::kAutoSort);
  options.highlight = settings.Get(Option::kHighlight);
  options.not_sort = settings.Get(Option::kNotSort);
  options.zebra = settings.Get(Option::kZebra);
  options.zebra_bright = settings.zebra_bright;
  return options;
}

Rgb ZebraTint(int brightness) {
  int p = std::clamp(brightness, 25, 95);
  auto channel = static_cast<uint8_t>((192 * 100 + 63 * p + 50) / 100);
  return Rgb{channel, channel, channel};
}

std::optional<Rgb> ExtensionColor(std::string_view cell) {
  size_t dot = cell.rfind('.');
  std::string_view tail = dot == std::string_view::npos ? cell : cell.substr(dot);
  if (tail.size() != 4) return std::nullopt;
  std::string lower(tail);
  for (char& c : lower) c = AsciiLower(c);
  for (const ExtensionColorEntry& entry : kExtensionColors) {
    if (lower == entry.extension) return entry.color;
  }
  return std::nullopt;
}

std::optional<std::string> CellFileToOpen(Files& files, const std::string& slot_folder,
                                          std::string_view cell) {
  if (cell.empty() || cell == "." || cell == ".." ||
      cell.find_first_of("\\/:") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string path = slot_folder + "\\" + std::string(cell);
  if (!files.FileExists(path)) return std::nullopt;
  return path;
}

std::array<std::string_view, kTableColumns> SplitRow(std::string_view row) {
  std::array<std::string_view, kTableColumns> cells{};
  size_t start = 0;
  for (int c = 0; c < kTableColumns && start <= row.size(); ++c) {
    size_t tab = c + 1 < kTableColumns ? row.find('\t', start) : std::string_view::npos;
    if (tab == std::string_view::npos) {
      cells[c] = row.substr(start);
      break;
    }
    cells[c] = row.substr(start, tab - start);
    start = tab + 1;
  }
  return cells;
}

std::string JoinRow(const std::vector<std::string_view>& cells) {
  std::string row;
  for (int c = 0; c < kTableColumns; ++c) {
    if (c > 0) row.push_back('\t');
    if (static_cast<size_t>(c) < cells.size()) row.append(cells[c]);
  }
  return row;
}

TableModel::TableModel() {
  rows_.push_back(kEmptyRow);
  rows_.push_back(kEmptyRow);
  widths_.fill(kDefaultColumnWidth);
}

std::string_view TableModel::Cell(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kTableColumns) return {};
  return SplitRow(rows_[row])[column];
}

std::array<std::string, kTableColumns> TableModel::RowCells(int row) const {
  std::array<std::string, kTableColumns> cells;
  for (int c = 0; c < kTableColumns; ++c) cells[c] = std::string(Cell(row, c));
  return cells;
}

void TableModel::Clear() {
  rows_.Truncate(1);
  rows_.push_back(kEmptyRow);
  header_fixed_ = true;
  ClampCurrent();
  Changed();
}

void TableModel::LoadText(std::string_view text) {
  rows_.Truncate(1);
  rows_.push_back(kEmptyRow);
  size_t row = 0;
  AppendLines(text, &row);
  header_fixed_ = true;
  ClampCurrent();
  Changed();
}

void TableModel::AppendLines(std::string_view text, size_t* row) {
  size_t pos = 0;
  while (pos < text.size()) {
    const std::string line_row = RowOfLine(NextLine(text, &pos));
    if (*row < rows_.size()) {
      rows_.Set(*row, line_row);
    } else {
      rows_.push_back(line_row);
    }
    ++*row;
  }
}

void TableModel::LoadAnsiText(std::string_view bytes, CodePages& codepages) {
  rows_.Truncate(1);
  rows_.push_back(kEmptyRow);
  // Converted in pieces that end after an LF, so the converted text never
  // has to be held whole: a CR LF stays in one piece, and an LF byte is
  // never part of a multi-byte character in the ANSI code pages.
  constexpr size_t kPiece = 1 << 20;
  size_t row = 0;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.size();
    if (bytes.size() - start > kPiece) {
      size_t lf = bytes.find('\n', start + kPiece);
      if (lf != std::string_view::npos) end = lf + 1;
    }
    const std::string text =
        codepages.ToUtf8(bytes.substr(start, end - start), codepages.AnsiCodePage());
    // The first piece tells how much the whole text will take: room for it
    // at once spares the buffer's copies as it grows.
    if (start == 0) rows_.ReserveText(ExpectedText(bytes.size(), end, text.size()));
    AppendLines(text, &row);
    start = end;
  }
  header_fixed_ = true;
  ClampCurrent();
  Changed();
}

Status TableModel::LoadTable(Files& files, CodePages& codepages, const std::string& path,
                             uint64_t limit, uint64_t* left_out) {
  if (left_out != nullptr) *left_out = 0;
  std::unique_ptr<ReadableFile> file;
  uint64_t size = 0;
  Status status = files.OpenForRead(path, ShareMode::kRead, &file);
  if (status.ok()) status = file->Size(&size);
  if (!status.ok()) {
    Clear();
    return status;
  }
  rows_.Truncate(1);
  rows_.push_back(kEmptyRow);
  if (limit == 0) limit = UINT64_MAX;
  // Read and converted in pieces that end after an LF, so the file and its
  // converted text are never held whole: a CR LF stays in one piece, and an
  // LF byte is never part of a multi-byte character in the ANSI code pages.
  // Near the limit the pieces shrink, so that the last one passes it by
  // little: a byte of the file takes at most two of text, and a row of two
  // bytes 16 of span.
  constexpr size_t kPiece = 1 << 20;
  std::string bytes;
  uint64_t consumed = 0;
  size_t row = 0;
  bool at_end = false;
  auto read_more = [&] {
    // Room for what the file has left (a little at least, for a file still
    // growing), not a whole piece for every small table.
    size_t piece = kPiece;
    if (uint64_t size = 0; file->Size(&size).ok() && size >= file->Position())
      piece = static_cast<size_t>(
          std::min<uint64_t>(piece, std::max<uint64_t>(size - file->Position(), 4096)));
    const size_t had = bytes.size();
    bytes.resize(had + piece);
    size_t got = 0;
    status = file->Read(piece, bytes.data() + had, &got);
    bytes.resize(had + got);
    at_end = got == 0;
    return status.ok();
  };
  while (rows_.UsedBytes() < limit) {
    const uint64_t room = limit - rows_.UsedBytes();
    const auto step = static_cast<size_t>(std::clamp<uint64_t>(room / 16, 4096, kPiece));
    if (!at_end && bytes.size() < step) {
      if (!read_more()) break;
      continue;
    }
    if (bytes.empty()) break;
    size_t end = bytes.size();
    if (!at_end || bytes.size() > step) {
      size_t lf = bytes.rfind('\n', step - 1);
      if (lf == std::string::npos) lf = bytes.find('\n', step);
      if (lf != std::string::npos) {
        end = lf + 1;
      } else if (!at_end && bytes.size() < room) {
        // A line longer than what is read: read on, up to the limit.
        if (!read_more()) break;
        continue;
      }
    }
    const std::string text =
        codepages.ToUtf8(std::string_view(bytes).substr(0, end), codepages.AnsiCodePage());
    if (consumed == 0) {
      rows_.ReserveText(static_cast<size_t>(
          std::min<uint64_t>(ExpectedText(size, end, text.size()), limit + (4 << 20))));
    }
    AppendLines(text, &row);
    consumed += end;
    bytes.erase(0, end);
  }
  if (!status.ok()) {
    Clear();
    return status;
  }
  if (left_out != nullptr && consumed < size) *left_out = size - consumed;
  header_fixed_ = true;
  ClampCurrent();
  Changed();
  return Status::OK();
}

void TableModel::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= kTableColumns) return;
  widths_[column] = std::max(width, 0);
  Changed();
}

void TableModel::FitColumn(int column, TextMeasure& measure) {
  if (column < 0 || column >= kTableColumns) return;
  int widest = 0;
  for (std::string_view row : rows_) {
    std::string_view cell = SplitRow(row)[column];
    if (!cell.empty()) widest = std::max(widest, measure.TextWidth(cell));
  }
  widths_[column] = widest + 1 + 3;
  Changed();
}

void TableModel::FitAllColumns(TextMeasure& measure) {
  // Each row split once for all columns.
  std::array<int, kTableColumns> widest{};
  for (std::string_view row : rows_) {
    const auto cells = SplitRow(row);
    for (int c = 0; c < kTableColumns; ++c) {
      if (!cells[c].empty()) widest[c] = std::max(widest[c], measure.TextWidth(cells[c]));
    }
  }
  for (int c = 0; c < kTableColumns; ++c) widths_[c] = widest[c] + 1 + 3;
  Changed();
}

void TableModel::SortByFirstColumn(Text& text) {
  if (rows_.size() < 2) return;
  const size_t n = rows_.size() - 1;
  // Empty cells of the sorted rows come back as one blank.
  for (size_t i = 1; i < rows_.size(); ++i) {
    const auto cells = SplitRow(rows_[i]);
    if (std::none_of(cells.begin(), cells.end(), [](auto c) { return c.empty(); })) continue;
    std::vector<std::string_view> filled(cells.begin(), cells.end());
    for (auto& cell : filled) {
      if (cell.empty()) cell = " ";
    }
    rows_.Set(i, JoinRow(filled));
  }
  // Each row is compared by its first cell, "@", then its six cells each
  // followed by CR LF.
  std::vector<uint32_t> order = CollatedOrder(
      n,
      [this](size_t i, std::string* out) {
        const auto cells = SplitRow(rows_[i + 1]);
        out->append(cells[0]);
        *out += '@';
        for (std::string_view cell : cells) {
          out->append(cell);
          *out += "\r\n";
        }
        // Rows of one name share the name, "@", the name and CR LF.
        return 2 * cells[0].size() + 3;
      },
      text);
  ReorderDataRows(order);
}

bool TableModel::SortByColumn(int column, const TableOptions& options, Text& text,
                              CodePages& codepages) {
  if (options.not_sort || RowCount() < 3 || column < 0 || column >= kTableColumns) return false;
  std::vector<std::string_view> cells;
  cells.reserve(rows_.size() - 1);
  for (size_t i = 1; i < rows_.size(); ++i) cells.push_back(SplitRow(rows_[i])[column]);
  std::vector<uint32_t> order = HeaderClickOrder(cells, text, codepages);
  ReorderDataRows(order);
  return true;
}

void TableModel::SetCurrentCell(int column, int row) {
  current_column_ = std::clamp(column, 0, kTableColumns - 1);
  current_row_ = std::clamp(row, 0, RowCount() - 1);
  selection_top_ = selection_bottom_ = current_row_;
  Changed();
}

void TableModel::SelectRows(int top, int bottom) {
  if (top > bottom) std::swap(top, bottom);
  selection_top_ = std::clamp(top, 0, RowCount() - 1);
  selection_bottom_ = std::clamp(bottom, 0, RowCount() - 1);
  Changed();
}

std::string TableModel::CopySelectedRows() const {
  std::string out;
  for (int r = selection_top_; r <= selection_bottom_ && r < RowCount(); ++r) {
    out += rows_[r];  // the cells already joined by tabs
    out += "\r\n";
  }
  return out;
}

bool TableModel::FindInTable(std::string_view search, bool continue_search, Text& text) {
  if (search.empty()) return false;
  const std::string needle = text.ToLower(search);
  auto contains = [&](int row, int column) {
    return text.ToLower(Cell(row, column)).find(needle) != std::string::npos;
  };
  int row = current_row_;
  int column = current_column_;
  if (continue_search) {
    int found = -1;
    for (int c = column; c < kTableColumns && found < 0; ++c) {
      if (contains(row, c)) found = c;
    }
    column = found >= 0 ? found : 0;
    ++row;
  }
  for (; row < RowCount(); ++row, column = 0) {
    for (int c = column; c < kTableColumns; ++c) {
      if (contains(row, c)) {
        SetCurrentCell(c, row);
        return true;
      }
    }
  }
  return false;
}

void TableModel::DeleteRow(int row) {
  if (row <= 0 || row >= RowCount()) return;
  current_row_ = row;
  rows_.Erase(static_cast<size_t>(row));
  if (rows_.size() < 2) header_fixed_ = false;
  ClampCurrent();
  selection_top_ = selection_bottom_ = current_row_;
  Changed();
}

void TableModel::MoveColumn(int from, int to) {
  if (from < 0 || to < 0 || from >= kTableColumns || to >= kTableColumns || from == to) return;
  for (size_t i = 0; i < rows_.size(); ++i) {
    auto split = SplitRow(rows_[i]);
    std::vector<std::string_view> cells(split.begin(), split.end());
    std::string_view moved = cells[from];
    cells.erase(cells.begin() + from);
    cells.insert(cells.begin() + to, moved);
    rows_.Set(i, JoinRow(cells));
  }
  int width = widths_[from];
  std::vector<int> widths(widths_.begin(), widths_.end());
  widths.erase(widths.begin() + from);
  widths.insert(widths.begin() + to, width);
  std::copy(widths.begin(), widths.end(), widths_.begin());
  Changed();
}

void TableModel::MoveRow(int from, int to) {
  int first_data = header_fixed_ ? 1 : 0;
  if (from < first_data || to < first_data || from >= RowCount() || to >= RowCount() ||
      from == to) {
    return;
  }
  rows_.Move(static_cast<size_t>(from), static_cast<size_t>(to));
  Changed();
}

CellLook TableModel::CellColors(int row, int column, bool focused_cell,
                                const TableOptions& options) const {
  CellLook look;
  if (focused_cell || row == current_row_) return look;
  if (options.zebra && row % 2 == 0) look.background = ZebraTint(options.zebra_bright);
  if (options.highlight) look.text_color = ExtensionColor(Cell(row, column));
  return look;
}

void TableModel::ReplaceDataRows(const std::vector<std::string>& data_rows) {
  // Losing every data row leaves the header unfixed, as deleting them does.
  if (data_rows.empty() && rows_.size() > 1) header_fixed_ = false;
  rows_.Truncate(1);
  for (const std::string& row : data_rows) rows_.push_back(row);
  ClampCurrent();
  Changed();
}

void TableModel::ReorderDataRows(const std::vector<uint32_t>& order) {
  if (order.empty() && rows_.size() > 1) header_fixed_ = false;
  rows_.Reorder(1, order);
  ClampCurrent();
  Changed();
}

void TableModel::KeepDataRows(const std::vector<bool>& removed) {
  std::vector<uint32_t> kept;
  for (size_t i = 0; i < removed.size() && i + 1 < rows_.size(); ++i) {
    if (!removed[i]) kept.push_back(static_cast<uint32_t>(i));
  }
  ReorderDataRows(kept);
}

void TableModel::Changed() {
  if (observer_) observer_();
}

void TableModel::ClampCurrent() {
  int last = RowCount() - 1;
  current_row_ = std::clamp(current_row_, 0, last);
  selection_top_ = std::clamp(selection_top_, 0, last);
  selection_bottom_ = std::clamp(selection_bottom_, 0, last);
}

}  // namespace kv
