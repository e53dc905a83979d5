/*
 * Moves text between files and a list of UTF-8 lines. Loading reads the whole file, picks a code
 * page from the byte-order mark or falls back to ANSI, converts to UTF-8 and only then splits into
 * lines. Saving goes the other way, always to the ANSI code page, so a file loaded as UTF-16 is
 * not written back as UTF-16.
 */
#include "log/text_list.h"

namespace kv {

TextEncoding DetectEncoding(std::string_view bytes, size_t* bom_size) {
  if (bytes.starts_with("\xFF\xFE")) {
    *bom_size = 2;
    return TextEncoding::kUtf16Le;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    *bom_size = 2;
    return TextEncoding::kUtf16Be;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    *bom_size = 3;
    return TextEncoding::kUtf8;
  }
  *bom_size = 0;
  return TextEncoding::kAnsi;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    // An empty line is kept: "a\r\n\nb" gives "a", "" and "b".
    lines.emplace_back(text.substr(start, i - start));
    // CR LF is one break; a lone CR or LF is one break each.
    i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  // Text after the last break is a line of its own; when the text ends with a break, start equals
  // its size and nothing is added.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

void TextList::AddText(std::string_view text) {
  for (std::string& line : SplitLines(text)) lines_.push_back(std::move(line));
}

std::string TextList::Text() const {
  size_t total = 0;
  for (const std::string& line : lines_) total += line.size() + 2;
  std::string text;
  text.reserve(total);
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

Status TextList::SaveToFile(Files& files, CodePages& codepages, const std::string& path) const {
  // Converted a block of whole lines at a time: a big inventory then needs
  // the lines and the converted file in memory, not also the whole text in
  // UTF-8 and in the conversion's own form.
  constexpr size_t kBlock = 256 * 1024;
  const unsigned code_page = codepages.AnsiCodePage();
  std::string bytes;
  std::string block;
  for (size_t i = 0; i < lines_.size(); ++i) {
    block += lines_[i];
    block += "\r\n";
    // Blocks end only after a CR LF, so no UTF-8 sequence is split between two conversions. The
    // second condition flushes the remainder at the last line; an empty list writes an empty file.
    if (block.size() >= kBlock || i + 1 == lines_.size()) {
      bytes += codepages.FromUtf8(block, code_page);
      block.clear();
    }
  }
  return files.WriteFileBytes(path, bytes);
}

Status TextList::LoadFromFile(Files& files, CodePages& codepages, const std::string& path,
                              bool detect_encoding) {
  std::string bytes;
  Status status = files.ReadFileBytes(path, &bytes);
  // A failed read leaves the current lines as they were.
  if (!status.ok()) return status;
  size_t bom_size = 0;
  TextEncoding encoding = detect_encoding ? DetectEncoding(bytes, &bom_size) : TextEncoding::kAnsi;
  const std::string_view body = std::string_view(bytes).substr(bom_size);
  unsigned code_page = codepages.AnsiCodePage();
  switch (encoding) {
    case TextEncoding::kUtf16Le:
      code_page = code_page::kUtf16Le;
      break;
    case TextEncoding::kUtf16Be:
      code_page = code_page::kUtf16Be;
      break;
    case TextEncoding::kUtf8:
      code_page = code_page::kUtf8;
      break;
    case TextEncoding::kAnsi:
      break;
  }
  // Splitting has to follow the conversion: in UTF-16 a CR or LF is two bytes, and a byte equal to
  // either can be half of another character.
  lines_ = SplitLines(codepages.ToUtf8(body, code_page));
  return Status::OK();
}

}  // namespace kv
