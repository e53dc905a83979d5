#include "viewer/slot_pane.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/size_text.h"
#include "viewer/rtf_reader.h"

namespace kv {
namespace {

const char kGroupPrompt[] = "Выберите подкатегорию";
// Shown while a table loads.
const char kOpeningTable[] = "Открываем таблицу";

std::string MissingLine(const std::string& file) { return "Файл: " + file + " не найден"; }

// Files are read in pieces of this size.
constexpr size_t kPiece = size_t{1} << 20;

// How much of text (in code_page, or UTF-8 / UTF-16 as named) can be
// decoded on its own: the rest may be a character cut in two. In the ANSI
// and OEM code pages no byte below 0x40 is part of a two-byte character.
size_t WholeCharacters(std::string_view text, unsigned code_page) {
  if (code_page == code_page::kUtf8) {
    size_t end = text.size();
    for (size_t back = 0; back < 4 && end > 0; ++back) {
      const auto c = static_cast<unsigned char>(text[end - 1]);
      if (c < 0x80) return end;
      --end;
      if (c >= 0xC0) return end;  // a lead byte: its character may go on
    }
    return text.size();
  }
  if (code_page == code_page::kUtf16Le || code_page == code_page::kUtf16Be) {
    size_t end = text.size() & ~size_t{1};
    if (end >= 2) {
      const size_t high = code_page == code_page::kUtf16Le ? end - 1 : end - 2;
      const auto unit = static_cast<unsigned char>(text[high]);
      if (unit >= 0xD8 && unit <= 0xDB) end -= 2;  // a high surrogate waits for its pair
    }
    return end;
  }
  for (size_t end = text.size(); end > 0; --end) {
    if (static_cast<unsigned char>(text[end - 1]) < 0x40) return end;
  }
  return text.size();
}

// Reads up to n more bytes of file onto the end of *bytes.
// The buffer grows by what the file has left (at least a little, for a
// file still growing), not by a whole piece for every small file.
bool ReadMore(ReadableFile& file, size_t n, std::string* bytes) {
  constexpr uint64_t kLeastRoom = 4096;
  if (uint64_t size = 0; file.Size(&size).ok() && size >= file.Position())
    n = static_cast<size_t>(std::min<uint64_t>(n, std::max(size - file.Position(), kLeastRoom)));
  const size_t had = bytes->size();
  bytes->resize(had + n);
  size_t done = 0;
  while (done < n) {
    size_t got = 0;
    if (!file.Read(n - done, bytes->data() + had + done, &got).ok()) return false;
    if (got == 0) break;
    done += got;
  }
  bytes->resize(had + done);
  return true;
}

std::string BareName(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string CutNote(const std::string& file_name, uint64_t left_out, uint64_t file_size) {
  return "[Показана только первая часть файла " + file_name + ": не показано " +
         SizeText(left_out) + " из " + SizeText(file_size) +
         " (предел просмотра — [Viewer] ViewLimitMB в Kvinta.ini). Весь файл: kvinta-cli show "
         "--all или откройте " +
         file_name + " из каталога результата.]";
}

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

namespace {

// A table row as a shown line: the row up to the end of its last cell that
// is neither empty nor blank (the table shows an empty field as a blank).
std::string_view ShownRow(std::string_view row) {
  const auto cells = SplitRow(row);
  size_t used = cells.size();
  while (used > 0 && cells[used - 1].find_first_not_of(' ') == std::string_view::npos) --used;
  // The row holds its cells joined by tabs.
  const size_t length =
      used == 0 ? 0
                : static_cast<size_t>(cells[used - 1].data() - row.data()) + cells[used - 1].size();
  return row.substr(0, length);
}

}  // namespace

std::vector<std::string> SlotPane::ShownLines() const {
  if (!table_visible_) return text_pane_.Lines();
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(table_.RowCount()) + 1);
  for (std::string_view row : table_.raw_rows()) lines.emplace_back(ShownRow(row));
  if (!table_cut_note_.empty()) lines.push_back(table_cut_note_);
  return lines;
}

void SlotPane::WriteShownLines(std::ostream& out) const {
  if (!table_visible_) {
    for (const Paragraph& paragraph : text_pane_.paragraphs()) {
      for (const TextRun& run : paragraph.runs) out << run.text;
      out << '\n';
    }
    return;
  }
  for (std::string_view row : table_.raw_rows()) out << ShownRow(row) << '\n';
  if (!table_cut_note_.empty()) out << table_cut_note_ << '\n';
}

std::optional<SlotFile> SlotPane::FindFile(const std::string& file) const {
  // One look-up of the name (letter case ignored, as the file system
  // compares names) rather than a listing of the whole folder per node.
  const std::string folder = Folder();
  DirEntry entry;
  if (file.empty() || file.find_first_of("*?") != std::string::npos ||
      !platform_.files.FindFile(folder + "\\" + file, &entry).ok() || entry.is_directory())
    return std::nullopt;
  return SlotFile{folder + "\\" + entry.name, entry.size};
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
  LoadDocument(found->path, platform_.codepages.OemCodePage());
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
  table_cut_note_.clear();
  uint64_t left_out = 0;
  if (!table_.LoadTable(platform_.files, platform_.codepages, found->path, view_limit_, &left_out)
           .ok()) {
    // Unreadable: an empty text pane, the table view stays hidden.
    ShowTextPane();
    text_pane_.Clear();
    return false;
  }
  if (left_out > 0) table_cut_note_ = CutNote(BareName(found->path), left_out, found->size);
  text_visible_ = false;
  table_visible_ = true;
  return true;
}

void SlotPane::LoadDocument(const std::string& path, std::optional<unsigned> code_page) {
  // A file that cannot be read leaves the pane empty.
  std::unique_ptr<ReadableFile> file;
  uint64_t size = 0;
  if (!platform_.files.OpenForRead(path, ShareMode::kRead, &file).ok() || !file->Size(&size).ok()) {
    return;
  }
  const uint64_t limit = view_limit_ == 0 ? UINT64_MAX : view_limit_;
  CodePages& codepages = platform_.codepages;
  std::string bytes;
  if (!ReadMore(*file, kPiece, &bytes)) return;
  uint64_t consumed = 0;
  std::vector<Paragraph> paragraphs;
  if (!code_page && LooksLikeRtf(bytes)) {
    // RTF is read whole up to the limit: its reader needs every group.
    const uint64_t wanted = std::min(size, limit);
    while (bytes.size() < wanted) {
      const size_t before = bytes.size();
      if (!ReadMore(*file, static_cast<size_t>(std::min<uint64_t>(kPiece, wanted - before)),
                    &bytes)) {
        return;
      }
      if (bytes.size() == before) break;
    }
    if (bytes.size() > wanted) bytes.resize(static_cast<size_t>(wanted));
    consumed = bytes.size();
    paragraphs = ReadRtf(bytes, codepages);
  } else {
    // Plain text, decoded piece by piece so that only what is kept is held.
    unsigned from = code_page.value_or(codepages.AnsiCodePage());
    size_t skip = 0;
    if (!code_page) {
      if (bytes.starts_with("\xEF\xBB\xBF")) {
        from = code_page::kUtf8, skip = 3;
      } else if (bytes.starts_with("\xFF\xFE")) {
        from = code_page::kUtf16Le, skip = 2;
      } else if (bytes.starts_with("\xFE\xFF")) {
        from = code_page::kUtf16Be, skip = 2;
      }
    }
    bytes.erase(0, skip);
    consumed = skip;
    PlainParagraphBuilder builder(limit);
    while (!bytes.empty()) {
      const bool at_end = consumed + bytes.size() >= size;
      const size_t whole = at_end ? bytes.size() : WholeCharacters(bytes, from);
      const std::string_view piece(bytes.data(), whole);
      const std::string text =
          from == code_page::kUtf8 ? std::string(piece) : codepages.ToUtf8(piece, from);
      const size_t kept = builder.Add(text);
      if (kept < text.size()) {
        // The limit is reached: count the part of the piece that was kept.
        consumed += text.empty() ? 0 : static_cast<uint64_t>(whole) * kept / text.size();
        break;
      }
      consumed += whole;
      bytes.erase(0, whole);
      const size_t before = bytes.size();
      if (!ReadMore(*file, kPiece, &bytes)) break;
      if (bytes.size() == before && whole == 0) break;
    }
    paragraphs = builder.Finish();
  }
  if (consumed < size)
    paragraphs.push_back(Paragraph::Plain(CutNote(BareName(path), size - consumed, size)));
  text_pane_.SetParagraphs(std::move(paragraphs));
}

}  // namespace kv
