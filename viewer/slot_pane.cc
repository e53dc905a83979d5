#include "viewer/slot_pane.h"

#include <vector>

#include "viewer/rtf_reader.h"

namespace kv {
namespace {

const char kGroupPrompt[] = "Выберите подкатегорию";
// Shown while a table loads.
const char kOpeningTable[] = "Открываем таблицу";

std::string MissingLine(const std::string& file) { return "Файл: " + file + " не найден"; }

}  // namespace

std::vector<Paragraph> DocumentParagraphs(std::string_view bytes, CodePages& codepages) {
  if (LooksLikeRtf(bytes)) return ReadRtf(bytes, codepages);
  // Plain text: a byte-order mark names the encoding, else it is ANSI.
  if (bytes.starts_with("\xEF\xBB\xBF")) return PlainParagraphs(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) {
    return PlainParagraphs(codepages.ToUtf8(bytes.substr(2), code_page::kUtf16Le));
  }
  if (bytes.starts_with("\xFE\xFF")) {
    return PlainParagraphs(codepages.ToUtf8(bytes.substr(2), code_page::kUtf16Be));
  }
  return PlainParagraphs(codepages.ToUtf8(bytes, codepages.AnsiCodePage()));
}

SlotPane::SlotPane(Platform& platform, std::string slot_folder)
    : platform_(platform), slot_folder_(std::move(slot_folder)) {}

std::string SlotPane::Folder() const {
  return folder_.empty() ? platform_.files.TempPath() + slot_folder_ : folder_;
}

std::vector<std::string> SlotPane::ShownLines() const {
  if (!table_visible_) return text_pane_.Lines();
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(table_.RowCount()));
  for (const std::string& row : table_.raw_rows()) {
    const auto cells = SplitRow(row);
    size_t used = cells.size();
    // The table shows an empty field as one blank; both count as empty.
    while (used > 0 && cells[used - 1].find_first_not_of(' ') == std::string_view::npos) --used;
    // The row holds its cells joined by tabs: the line is the row up to the
    // end of its last shown cell.
    const size_t length = used == 0 ? 0
                                    : static_cast<size_t>(cells[used - 1].data() - row.data()) +
                                          cells[used - 1].size();
    lines.emplace_back(row, 0, length);
  }
  return lines;
}

std::optional<SlotFile> SlotPane::FindFile(const std::string& file) const {
  std::vector<DirEntry> entries;
  std::string folder = Folder();
  if (file.empty() || !platform_.files.ListDirectory(folder, &entries).ok()) return std::nullopt;
  const DirEntry* match = nullptr;
  for (const DirEntry& entry : entries) {
    if (entry.is_directory()) continue;
    if (entry.name == file) {
      match = &entry;
      break;
    }
    if (match == nullptr && platform_.text.EqualNoCase(entry.name, file)) match = &entry;
  }
  if (match == nullptr) return std::nullopt;
  return SlotFile{folder + "\\" + match->name, match->size};
}

void SlotPane::ShowDocument(const std::string& file) {
  ShowTextPane();
  text_pane_.Clear();
  std::optional<SlotFile> found = FindFile(file);
  if (!found) {
    ShowMissing(file);
    return;
  }
  LoadDocument(found->path);
}

void SlotPane::ShowConsoleOutput(const std::string& file, bool oem_to_ansi) {
  ShowTextPane();
  text_pane_.Clear();
  std::optional<SlotFile> found = FindFile(file);
  if (!found) {
    ShowMissing(file);
    return;
  }
  if (found->size == 0) return;
  if (!oem_to_ansi) {
    LoadDocument(found->path);
    return;
  }
  std::string bytes;
  if (!platform_.files.ReadFileBytes(found->path, &bytes).ok()) return;
  CodePages& codepages = platform_.codepages;
  text_pane_.SetPlainText(codepages.ToUtf8(bytes, codepages.OemCodePage()));
}

void SlotPane::ShowGroupPrompt() {
  ShowTextPane();
  text_pane_.SetPlainText(kGroupPrompt);
}

void SlotPane::ShowMissing(const std::string& file) { text_pane_.SetPlainText(MissingLine(file)); }

bool SlotPane::ShowTableFile(const std::string& file) {
  std::optional<SlotFile> found = FindFile(file);
  if (!found) {
    ShowTextPane();
    ShowMissing(file);
    return false;
  }
  if (found->size == 0) {
    ShowTextPane();
    text_pane_.Clear();
    return false;
  }
  text_pane_.SetPlainText(kOpeningTable);
  if (!table_.LoadTable(platform_.files, platform_.codepages, found->path).ok()) {
    // Unreadable: an empty text pane, the table view stays hidden.
    ShowTextPane();
    text_pane_.Clear();
    return false;
  }
  text_visible_ = false;
  table_visible_ = true;
  return true;
}

void SlotPane::LoadDocument(const std::string& path) {
  std::string bytes;
  // A file that cannot be read leaves the pane empty.
  if (!platform_.files.ReadFileBytes(path, &bytes).ok()) return;
  text_pane_.SetParagraphs(DocumentParagraphs(bytes, platform_.codepages));
}

}  // namespace kv
